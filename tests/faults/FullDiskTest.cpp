// SPDX-License-Identifier: GPL-3.0-or-later
// File systems that refuse to be written, made for real: inside a private mount namespace the
// backup folder (or the card) is a tmpfs that is too small or mounted read-only. The import
// must say why it failed, exit non-zero, keep every card file and the recorder's marker, and
// the import after the fault is mended makes every record once, as a clean import does.
#include <gtest/gtest.h>

#include "tests/faults/FaultLab.h"

namespace vantrel::faults {
namespace {

class FileSystemFault : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FaultLab::PrivateMountsAvailable()) {
            GTEST_SKIP() << "no private mount namespace on this machine (unshare -rm)";
        }
    }
    // "<command> > outN 2> errN; echo $? > stN" and the count of the card's .dtc files.
    std::string Step(int n, const std::vector<std::string>& args) const {
        const std::string base = Scratch() + std::to_string(n);
        return m_lab.CliCommand(args) + " </dev/null >" + test::ShellQuote(base + ".out") + " 2>" +
               test::ShellQuote(base + ".err") + "; echo $? > " +
               test::ShellQuote(base + ".status") + "\n";
    }
    std::string CountCard(int n, const std::string& root) const {
        return "find " + test::ShellQuote(root + "dtacho") + " -name '*.dtc' | wc -l > " +
               test::ShellQuote(Scratch() + std::to_string(n) + ".card") + "\n";
    }
    int Status(int n) const { return std::stoi(Read(n, ".status")); }
    std::string Out(int n) const { return Read(n, ".out") + Read(n, ".err"); }
    std::size_t CardCount(int n) const { return std::stoul(Read(n, ".card")); }
    std::string Read(int n, const std::string& what) const {
        return test::TempFolder::Read(Scratch() + std::to_string(n) + what);
    }
    std::string Scratch() const { return m_lab.Folder("scratch"); }
    static std::string Q(const std::string& text) { return test::ShellQuote(text); }

    FaultLab m_lab;
};

TEST_F(FileSystemFault, AFullBackupFolderKeepsTheCardAndTheNextImportMakesEverythingOnce) {
    const std::vector<datagen::CardData> cards{m_lab.Generate("month")};
    const std::vector<std::string> expected = m_lab.CleanSnapshot(cards);
    const std::string root = m_lab.WriteCard(cards);
    const std::string backup = m_lab.Folder("backup");
    const std::string saved = m_lab.Folder("saved");
    // Room for the raw copies, not for the day images of the records.
    const std::size_t kilobytes = cards[0].TotalDtcBytes() / 1024 + 4 * cards[0].files.size() + 512;
    const std::vector<std::string> import{"--backup", backup, "import-sd", root};
    ASSERT_TRUE(m_lab.RunInPrivateMounts(
        "mkdir -p " + Q(backup) + " " + Q(saved) +
        "\nmount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs " + Q(backup) + "\n" +
        Step(1, import) + CountCard(1, root) + "mount -o remount,size=256m " + Q(backup) + "\n" +
        Step(2, import) + "cp -a " + Q(backup) + ". " + Q(saved) + "\n"));
    EXPECT_NE(Status(1), 0) << Out(1);
    EXPECT_NE(Out(1).find("There is no space left in the backup folder"), std::string::npos)
        << Out(1);
    EXPECT_NE(Out(1).find("The SD card was not cleaned"), std::string::npos) << Out(1);
    EXPECT_EQ(CardCount(1), cards[0].files.size());
    EXPECT_EQ(Status(2), 0) << Out(2);
    EXPECT_EQ(Snapshot(saved), expected);
    EXPECT_EQ(FaultLab::CardContents(root).size(), 0u);
}

TEST_F(FileSystemFault, AReadOnlyBackupFolderSaysSoAndLosesNothing) {
    const std::vector<datagen::CardData> cards{m_lab.Generate("week", 2, &kSecondRecorder),
                                               m_lab.Generate("month")};
    const std::vector<std::string> expected = m_lab.CleanSnapshot(cards, false);
    const std::string earlier = m_lab.WriteCard({cards[0]}, "earlier");
    const std::string root = m_lab.WriteCard({cards[1]});
    const std::string backup = m_lab.Folder("backup");
    const std::string saved = m_lab.Folder("saved");
    const std::vector<std::string> import{"--backup", backup, "import-sd", root};
    ASSERT_TRUE(m_lab.RunInPrivateMounts(
        "mkdir -p " + Q(backup) + " " + Q(saved) + "\nmount -t tmpfs -o size=256m tmpfs " +
        Q(backup) + "\n" + Step(0, {"--backup", backup, "import-sd", earlier}) +
        "mount -o remount,ro " + Q(backup) + "\n" + Step(1, import) + CountCard(1, root) +
        "mount -o remount,rw " + Q(backup) + "\n" + Step(2, import) + "cp -a " + Q(backup) + ". " +
        Q(saved) + "\n"));
    ASSERT_EQ(Status(0), 0) << Out(0);
    EXPECT_NE(Status(1), 0) << Out(1);
    EXPECT_NE(Out(1).find("The backup folder is read-only"), std::string::npos) << Out(1);
    EXPECT_EQ(CardCount(1), cards[1].files.size());
    EXPECT_EQ(Status(2), 0) << Out(2);
    EXPECT_EQ(Snapshot(saved), expected);
}

TEST_F(FileSystemFault, AWriteProtectedCardIsSaidAndCleanedOnceWritable) {
    const std::vector<datagen::CardData> cards{m_lab.Generate("week")};
    const std::vector<std::string> expected = m_lab.CleanSnapshot(cards);
    const std::string staged = m_lab.WriteCard(cards, "staged");
    const std::string root = m_lab.Folder("card");
    const std::string backup = m_lab.Folder("backup");
    const std::vector<std::string> import{"--backup", backup, "import-sd", root};
    ASSERT_TRUE(m_lab.RunInPrivateMounts(
        "mkdir -p " + Q(root) + "\nmount -t tmpfs -o size=64m tmpfs " + Q(root) + "\ncp -a " +
        Q(staged) + ". " + Q(root) + "\nmount -o remount,ro " + Q(root) + "\n" + Step(1, import) +
        CountCard(1, root) + "mount -o remount,rw " + Q(root) + "\n" + Step(2, import) +
        CountCard(2, root)));
    EXPECT_NE(Status(1), 0) << Out(1);
    EXPECT_NE(Out(1).find("is the card write-protected?"), std::string::npos) << Out(1);
    EXPECT_EQ(Out(1).find("holds no identical copy"), std::string::npos) << Out(1);
    EXPECT_EQ(CardCount(1), cards[0].files.size());
    EXPECT_EQ(Snapshot(backup), expected);
    EXPECT_EQ(Status(2), 0) << Out(2);
    EXPECT_NE(Out(2).find("nothing new"), std::string::npos) << Out(2);
    EXPECT_EQ(CardCount(2), 0u);
    EXPECT_EQ(Snapshot(backup), expected);
}

}  // namespace
}  // namespace vantrel::faults
