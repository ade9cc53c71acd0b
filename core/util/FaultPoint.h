// SPDX-License-Identifier: GPL-3.0-or-later
// Named points of the import road where the fault tests kill the program, to prove that a run
// cut short at any of them loses and duplicates nothing. With VANTREL_FAULT_KILL set to
// "<point>" or "<point>:<n>", the process kills itself (SIGKILL, no clean-up of any kind) the
// first, or the n-th, time it passes that point. Without the variable a point costs one getenv.
#pragma once

namespace vantrel {

void FaultPoint(const char* name);

}  // namespace vantrel
