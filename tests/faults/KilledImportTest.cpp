// SPDX-License-Identifier: GPL-3.0-or-later
// Imports cut short and imports side by side. vantrel-cli imports a card of two recorders and
// is killed (SIGKILL, no clean-up) at a named point of the import road: while copying, after
// the record files are on disk, after the manifest, after the marker, after a recorder's
// import folder is published, while cleaning the card. Whatever the point, no card file is
// gone without an identical copy in the backup folder, and the next import leaves the backup
// folder as a clean import of the same card does: every record once, nothing doubled.
// Two processes importing the same recorder into one backup folder at the same moment (two
// computers on one file server) end the same way; two recorders import side by side.
#include <gtest/gtest.h>

#include "tests/faults/FaultLab.h"

namespace vantrel::faults {
namespace {

class KilledImport : public ::testing::TestWithParam<const char*> {
protected:
    FaultLab m_lab;
    std::vector<datagen::CardData> m_cards{m_lab.Generate("month"),
                                           m_lab.Generate("week", 2, &kSecondRecorder)};
};

TEST_P(KilledImport, TheNextImportEndsWhereACleanImportEnds) {
    const std::vector<std::string> expected = m_lab.CleanSnapshot(m_cards);
    const std::string root = m_lab.WriteCard(m_cards);
    const std::map<std::string, std::string> original = FaultLab::CardContents(root);
    const std::string backup = m_lab.Folder("backup");
    const std::vector<std::string> import{"--backup", backup, "import-sd", root};

    const Outcome killed = m_lab.Cli(import, {std::string("VANTREL_FAULT_KILL=") + GetParam()});
    ASSERT_EQ(killed.signal, 9) << "the import did not pass the point\n" << killed.err;
    EXPECT_EQ(LostCardFiles(original, root, backup), std::vector<std::string>{});

    const Outcome again = m_lab.Cli(import);
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(Snapshot(backup), expected);
    EXPECT_EQ(FaultLab::CardContents(root).size(), 0u);
    const Outcome third = m_lab.Cli(import);
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_NE(third.err.find("nothing new"), std::string::npos) << third.err;
    EXPECT_EQ(Snapshot(backup), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Points, KilledImport,
    ::testing::Values("import-copied:1", "import-copied:30", "records-committed:1",
                      "import-sealed:1", "import-marker-written:1", "import-published:1",
                      "import-marker-written:2", "card-file-removed:1", "card-file-removed:25"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string name;
        for (const char* c = info.param; *c != '\0'; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
        }
        return name;
    });

// Runs the commands at the same moment and returns their outcomes' exit codes.
std::vector<int> RunTogether(const FaultLab& lab, const std::vector<std::string>& commands) {
    std::string script;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string status = lab.Folder("scratch") + "status" + std::to_string(i);
        script += "(" + commands[i] + " >/dev/null 2>&1 </dev/null; echo $? > " +
                  test::ShellQuote(status) + ") &\n";
    }
    script += "wait\n";
    const std::string file = lab.Folder("scratch") + "together.sh";
    test::TempFolder::Write(file, script);
    EXPECT_EQ(std::system(("sh " + test::ShellQuote(file)).c_str()), 0);
    std::vector<int> codes;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        codes.push_back(std::stoi(
            test::TempFolder::Read(lab.Folder("scratch") + "status" + std::to_string(i))));
    }
    return codes;
}

TEST(ImportsSideBySide, TwoImportsOfOneRecorderAtOnceImportItOnce) {
    FaultLab lab;
    const std::vector<datagen::CardData> cards{lab.Generate("month")};
    const std::vector<std::string> expected = lab.CleanSnapshot(cards);
    // The same card read on two computers into one shared backup folder.
    const std::string first = lab.WriteCard(cards, "card-a");
    const std::string second = lab.WriteCard(cards, "card-b");
    const std::string backup = lab.Folder("backup");
    const std::vector<int> codes =
        RunTogether(lab, {lab.CliCommand({"--backup", backup, "import-sd", first}),
                          lab.CliCommand({"--backup", backup, "import-sd", second})});
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    EXPECT_EQ(Snapshot(backup), expected);
    EXPECT_EQ(FaultLab::CardContents(first).size() + FaultLab::CardContents(second).size(), 0u);
}

TEST(ImportsSideBySide, TwoRecordersImportAtTheSameTime) {
    FaultLab lab;
    const std::vector<datagen::CardData> cards{lab.Generate("month"),
                                               lab.Generate("month", 3, &kSecondRecorder)};
    const std::vector<std::string> expected = lab.CleanSnapshot(cards, false);
    const std::string first = lab.WriteCard({cards[0]}, "card-a");
    const std::string second = lab.WriteCard({cards[1]}, "card-b");
    const std::string backup = lab.Folder("backup");
    const std::vector<int> codes =
        RunTogether(lab, {lab.CliCommand({"--backup", backup, "import-sd", first}),
                          lab.CliCommand({"--backup", backup, "import-sd", second})});
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    EXPECT_EQ(Snapshot(backup), expected);
}

}  // namespace
}  // namespace vantrel::faults
