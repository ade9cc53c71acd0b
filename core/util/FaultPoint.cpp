// SPDX-License-Identifier: GPL-3.0-or-later
// The fault points: a counter per process, compared with the variable at every pass.
#include "core/util/FaultPoint.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace vantrel {

void FaultPoint(const char* name) {
    const char* setting = std::getenv("VANTREL_FAULT_KILL");
    if (setting == nullptr || *setting == '\0') {
        return;
    }
    const std::string text(setting);
    const std::size_t colon = text.find(':');
    if (text.compare(0, colon, name) != 0 || std::strlen(name) != std::min(colon, text.size())) {
        return;
    }
    static int passes = 0;
    const int wanted = colon == std::string::npos ? 1 : std::atoi(text.c_str() + colon + 1);
    if (++passes >= wanted) {
        ::kill(::getpid(), SIGKILL);
    }
}

}  // namespace vantrel
