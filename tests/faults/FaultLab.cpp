// SPDX-License-Identifier: GPL-3.0-or-later
// The fault tests' workbench: cards, runs of vantrel-cli, private mounts and snapshots.
#include "tests/faults/FaultLab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace vantrel::faults {
namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WithoutSaveTime(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::string kept;
    while (std::getline(in, line)) {
        if (line.rfind("SaveDateTime=", 0) != 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

}  // namespace

datagen::CardData FaultLab::Generate(const std::string& scenario, std::uint64_t seed,
                                     const datagen::DeviceId* deviceId) const {
    datagen::Scenario chosen = datagen::NamedScenario(scenario).value();
    if (deviceId != nullptr) {
        chosen.deviceId = *deviceId;
        chosen.vehicleNo = "부산 70다 1294";
        chosen.startDate = datagen::CivilDate{2015, 4, 6};
    }
    std::string error;
    const auto card = datagen::GenerateCard(chosen, seed, &error);
    EXPECT_TRUE(card) << error;
    return card.value_or(datagen::CardData{});
}

std::string FaultLab::WriteCard(const std::vector<datagen::CardData>& cards,
                                const std::string& name) const {
    const std::string root = m_tmp.Folder(name);
    for (const datagen::CardData& card : cards) {
        EXPECT_TRUE(datagen::WriteSdCard(card, root).ok);
    }
    return root;
}

std::map<std::string, std::string> FaultLab::CardContents(const std::string& root) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root + "dtacho", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".dtc") {
            files[it->path().filename().string()] = ReadAll(it->path());
        }
    }
    return files;
}

std::string FaultLab::CliCommand(const std::vector<std::string>& args,
                                 const std::vector<std::string>& environment) const {
    const std::string home = m_tmp.Folder("home");
    std::string command = "env -i PATH=/usr/bin:/bin TZ=Europe/Berlin LC_ALL=C.UTF-8";
    for (const std::string& entry :
         std::vector<std::string>{"HOME=" + home, "XDG_CONFIG_HOME=" + home + ".config",
                                  "XDG_DOCUMENTS_DIR=" + home + "Documents"}) {
        command += " " + test::ShellQuote(entry);
    }
    for (const std::string& entry : environment) {
        command += " " + test::ShellQuote(entry);
    }
    command += " " + test::ShellQuote(std::string(VANTREL_BIN_DIR) + "/vantrel-cli");
    for (const std::string& arg : args) {
        command += " " + test::ShellQuote(arg);
    }
    return command;
}

Outcome FaultLab::Cli(const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) const {
    const std::string scratch = m_tmp.Folder("scratch");
    fs::create_directories(scratch);
    const std::string command = CliCommand(args, environment) + " </dev/null >" +
                                test::ShellQuote(scratch + "out") + " 2>" +
                                test::ShellQuote(scratch + "err");
    // The shell reports a child killed by signal N as exit status 128 + N.
    const int status = std::system(command.c_str());
    Outcome outcome;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code > 128) {
        outcome.signal = code - 128;
    } else {
        outcome.exitCode = code;
    }
    outcome.out = ReadAll(scratch + "out");
    outcome.err = ReadAll(scratch + "err");
    return outcome;
}

bool FaultLab::PrivateMountsAvailable() {
    return std::system(
               "unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' "
               ">/dev/null 2>&1") == 0;
}

bool FaultLab::RunInPrivateMounts(const std::string& script) const {
    const std::string file = m_tmp.Folder("scratch") + "script.sh";
    test::TempFolder::Write(file, "set -u\n" + script);
    return std::system(("unshare -rm sh " + test::ShellQuote(file)).c_str()) == 0;
}

std::vector<std::string> FaultLab::CleanSnapshot(const std::vector<datagen::CardData>& cards,
                                                 bool oneCard) const {
    const std::string backup = m_tmp.Folder("clean-backup");
    std::vector<std::vector<datagen::CardData>> imports;
    if (oneCard) {
        imports.push_back(cards);
    } else {
        for (const datagen::CardData& card : cards) {
            imports.push_back({card});
        }
    }
    for (std::size_t i = 0; i < imports.size(); ++i) {
        const std::string root = WriteCard(imports[i], "clean-card" + std::to_string(i));
        const Outcome clean = Cli({"--backup", backup, "import-sd", root});
        EXPECT_EQ(clean.exitCode, 0) << clean.err;
    }
    return Snapshot(backup);
}

std::vector<std::string> Snapshot(const std::string& backup) {
    std::vector<std::string> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(backup, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path relative = fs::relative(it->path(), backup);
        if (it->is_directory() || relative.filename() == ".import.lock") {
            continue;
        }
        std::string path = relative.generic_string();
        std::string content = ReadAll(it->path());
        if (path.rfind("cda/", 0) == 0) {
            const std::size_t slash = path.find('/', 4);
            path = "cda/<import>" + (slash == std::string::npos ? "" : path.substr(slash));
            content = WithoutSaveTime(content);
        }
        entries.push_back(path + " " + std::to_string(content.size()) + " " +
                          std::to_string(std::hash<std::string>{}(content)));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::string> LostCardFiles(const std::map<std::string, std::string>& original,
                                       const std::string& cardRoot, const std::string& backup) {
    const std::map<std::string, std::string> onCard = FaultLab::CardContents(cardRoot);
    std::map<std::string, std::string> inBackup;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(backup, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".dtc") {
            inBackup[it->path().filename().string()] = ReadAll(it->path());
        }
    }
    std::vector<std::string> lost;
    for (const auto& [name, bytes] : original) {
        const auto card = onCard.find(name);
        const auto copy = inBackup.find(name);
        const bool kept = (card != onCard.end() && card->second == bytes) ||
                          (copy != inBackup.end() && copy->second == bytes);
        if (!kept) {
            lost.push_back(name);
        }
    }
    return lost;
}

std::map<std::string, std::string> TreeContents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        if (it->is_symlink()) {
            contents[path] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_regular_file()) {
            contents[path] = ReadAll(it->path());
        } else {
            contents[path] = "<folder>";
        }
    }
    return contents;
}

}  // namespace vantrel::faults
