// SPDX-License-Identifier: GPL-3.0-or-later
// The last-import marker under faults, and the leftovers of dead runs. A corrupt start time in
// one header must not become the marker (every later import would find nothing new); a card
// of two recorders, and a recorder whose USB identity differs from the device id in its
// files, must each be imported once, not at every run; a card whose cleanup was cut short is
// cleaned by the next import even with nothing new on it; temporary files, empty downloads,
// empty import folders and staging folders of dead runs are removed.
#include <gtest/gtest.h>

#include "core/ini/IniFile.h"
#include "tests/faults/FaultLab.h"

namespace vantrel::faults {
namespace {

std::string LastTime(const std::string& deviceFolder) {
    return ini::IniFile::Load(deviceFolder + "LastTime.ini")
        .GetString("BACKUPINFO", "LastTime", "");
}

std::size_t ImportFolderCount(const std::string& backup) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(backup + "cda")) {
        count += entry.path().filename().string()[0] != '.' ? 1 : 0;
    }
    return count;
}

TEST(MarkerFaults, ACorruptHeaderTimeDoesNotBecomeTheMarker) {
    FaultLab lab;
    const datagen::CardData month = lab.Generate("month");
    const std::size_t split = month.files.size() / 2;
    datagen::CardData first = month;
    first.files.resize(split);
    // The last file of the first card says it started on 31 December 2089.
    first.files.back().dtc.header.fileStart = 3'786'825'600u - 540u * 60u;
    datagen::CardData second = month;
    second.files.erase(second.files.begin(), second.files.begin() + static_cast<long>(split));
    const std::string backup = lab.Folder("backup");
    const std::string device = backup + month.DeviceIdText() + "/";

    const Outcome one = lab.Cli({"--backup", backup, "import-sd", lab.WriteCard({first}, "one")});
    EXPECT_EQ(one.exitCode, 0) << one.out << one.err;
    EXPECT_NE(one.out.find("implausible"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find(first.files.back().name), std::string::npos) << one.out;
    const std::string& name = first.files.back().name;
    EXPECT_EQ(LastTime(device), name.substr(11, 8) + name.substr(20, 6));

    const Outcome two = lab.Cli({"--backup", backup, "import-sd", lab.WriteCard({second}, "two")});
    EXPECT_EQ(two.exitCode, 0) << two.out << two.err;
    EXPECT_NE(two.err.find(std::to_string(second.files.size()) + " files imported"),
              std::string::npos)
        << two.err;
}

TEST(MarkerFaults, EachRecorderOfACardGetsItsMarker) {
    FaultLab lab;
    const std::vector<datagen::CardData> cards{lab.Generate("week"),
                                               lab.Generate("week", 2, &kSecondRecorder)};
    const std::string backup = lab.Folder("backup");
    const Outcome first = lab.Cli({"--backup", backup, "import-sd", lab.WriteCard(cards, "first")});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    for (const datagen::CardData& card : cards) {
        EXPECT_FALSE(LastTime(backup + card.DeviceIdText() + "/").empty()) << card.DeviceIdText();
    }
    const std::vector<std::string> before = Snapshot(backup);
    const Outcome again = lab.Cli({"--backup", backup, "import-sd", lab.WriteCard(cards, "again")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.err.find("nothing new"), std::string::npos) << again.err;
    EXPECT_EQ(Snapshot(backup), before);
}

TEST(MarkerFaults, ARecorderWhoseUsbIdentityDiffersIsDownloadedOnce) {
    FaultLab lab;
    const datagen::CardData card = lab.Generate("week");
    const std::string storage = lab.Folder("recorder");
    ASSERT_TRUE(datagen::WriteRecorderStorage(card, storage).ok);
    const std::string backup = lab.Folder("backup");
    const std::vector<std::string> recorder{
        "VANTREL_PLUMEX=" + std::string(VANTREL_BIN_DIR) + "/libVantrelRecorderEmulator.so",
        "VANTREL_EMU_STORAGE=" + storage, "VANTREL_EMU_DEVICE_ID=VQ999999"};
    const Outcome first = lab.Cli({"--backup", backup, "import-usb"}, recorder);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(ImportFolderCount(backup), 1u);
    const Outcome second = lab.Cli({"--backup", backup, "import-usb"}, recorder);
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_NE(second.err.find("nothing new"), std::string::npos) << second.err;
    EXPECT_EQ(ImportFolderCount(backup), 1u);
}

TEST(MarkerFaults, ACardWhoseCleanupWasCutShortIsCleanedWithNothingNew) {
    FaultLab lab;
    const std::vector<datagen::CardData> cards{lab.Generate("week")};
    const std::string backup = lab.Folder("backup");
    ASSERT_EQ(lab.Cli({"--backup", backup, "import-sd", lab.WriteCard(cards)}).exitCode, 0);
    const std::string root = lab.WriteCard(cards);  // the files the cleanup did not reach
    const Outcome again = lab.Cli({"--backup", backup, "import-sd", root});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_NE(again.err.find("nothing new"), std::string::npos);
    EXPECT_EQ(again.out.find("no identical copy"), std::string::npos) << again.out;
    EXPECT_EQ(FaultLab::CardContents(root).size(), 0u);
}

TEST(MarkerFaults, LeftoversOfDeadRunsAreRemoved) {
    FaultLab lab;
    const std::vector<datagen::CardData> cards{lab.Generate("week")};
    const std::vector<std::string> expected = lab.CleanSnapshot(cards);
    const std::string backup = lab.Folder("backup");
    ASSERT_EQ(lab.Cli({"--backup", backup, "import-sd", lab.WriteCard(cards)}).exitCode, 0);
    const std::string device = backup + cards[0].DeviceIdText() + "/";
    const std::string month = cards[0].files[0].monthFolder;
    test::TempFolder::Write(device + "dtc/" + month + "/.VQ0A1B2CDT_x.dtc.tmp-4711-0-99",
                            std::string(1 << 20, 'x'));
    test::TempFolder::Write(device + ".LastTime.ini.tmp-4711-1-99", "[BACKUPINFO]\n");
    test::TempFolder::Write(device + "usbdtc/" + month + "/VQ0A1B2CDT_20150309_000000.dtc", "");
    fs::create_directories(backup + "cda/20150101000000");
    test::TempFolder::Write(
        backup + "cda/.staging-" + cards[0].DeviceIdText() + "-0123456789abcdef/x.cda",
        "half a record");
    test::TempFolder::Write(backup + "cda/.staging-" + cards[0].DeviceIdText() + "-fedcba.ini",
                            "[IMPORT]\n");
    const Outcome again = lab.Cli({"--backup", backup, "import-sd", lab.WriteCard(cards)});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    std::vector<std::string> left = Snapshot(backup);
    EXPECT_EQ(left, expected);
    EXPECT_FALSE(fs::exists(backup + "cda/20150101000000"));
}

}  // namespace
}  // namespace vantrel::faults
