// SPDX-License-Identifier: GPL-3.0-or-later
// The workbench of the fault tests: generated cards of one or two recorders, the built
// vantrel-cli started as a user starts it (optionally killed at a named point of the import
// road, or inside a private mount namespace whose backup folder is a small or read-only file
// system), and the checks every fault must pass: the backup folder, once the import is run
// again, holds what a clean import of the same data holds (import-folder names and save times
// aside), no card file is gone without an identical copy in the backup folder, and no file
// outside the backup folder changed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/CliProcess.h"
#include "tests/support/TempFolder.h"
#include "tools/datagen/CardWriter.h"
#include "tools/datagen/Generator.h"

namespace vantrel::faults {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;  // -1 when the program did not exit normally
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

// The recorder of the second card of a test, so that a card can hold two recorders.
inline constexpr datagen::DeviceId kSecondRecorder{0x3C, 0x4D, 0x5E};

class FaultLab {
public:
    // A generated card of the named scenario; with a device id, of that recorder.
    datagen::CardData Generate(const std::string& scenario, std::uint64_t seed = 1,
                               const datagen::DeviceId* deviceId = nullptr) const;
    // Writes the cards into one card root below the lab (one recorder's or several's) and
    // returns the root.
    std::string WriteCard(const std::vector<datagen::CardData>& cards,
                          const std::string& name = "card") const;
    // Every .dtc file below the card's dtacho folder, by name, with its bytes.
    static std::map<std::string, std::string> CardContents(const std::string& root);

    std::string Folder(const std::string& sub) const { return m_tmp.Folder(sub); }

    // vantrel-cli with the lab's private home and the extra environment ("NAME=value").
    Outcome Cli(const std::vector<std::string>& args,
                const std::vector<std::string>& environment = {}) const;
    // The command line of vantrel-cli for a script, with the lab's environment.
    std::string CliCommand(const std::vector<std::string>& args,
                           const std::vector<std::string>& environment = {}) const;
    // Runs a shell script as root of a private user and mount namespace (mounts made there
    // vanish with it); false when this machine cannot make one.
    bool RunInPrivateMounts(const std::string& script) const;
    static bool PrivateMountsAvailable();

    // A clean import of the cards into a fresh backup folder, for comparison: all on one card,
    // or each on a card of its own imported in turn.
    std::vector<std::string> CleanSnapshot(const std::vector<datagen::CardData>& cards,
                                           bool oneCard = true) const;

private:
    test::TempFolder m_tmp;
};

// The backup folder as the comparison sees it: every file by its path, with the import
// folder's name replaced by "<import>", and its content (record summaries without their save
// time). The lock files of the recorders are left out. Sorted; a file listed twice is a
// duplicate.
std::vector<std::string> Snapshot(const std::string& backup);

// Card files of the original card that are neither on the card nor in the backup folder as
// an identical copy: data lost.
std::vector<std::string> LostCardFiles(const std::map<std::string, std::string>& original,
                                       const std::string& cardRoot, const std::string& backup);

// The files and links below a folder with their contents, to prove that nothing in it changed.
std::map<std::string, std::string> TreeContents(const std::string& folder);

}  // namespace vantrel::faults
