// SPDX-License-Identifier: GPL-3.0-or-later
// A backup folder that another local user can write to, and cards that are not what they seem.
// Links put where the import writes (a recorder's folder, its LastTime.ini, a raw copy, the
// cda folder) must never make it write or read through them, and a folder of another user is
// refused; in every case the import says so and no file outside the backup folder changes.
// On the card, a link out of the card is not followed and one file under two names is
// imported once.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/faults/FaultLab.h"

namespace vantrel::faults {
namespace {

class Links : public ::testing::Test {
protected:
    Links() {
        test::TempFolder::Write(m_victim + ".bashrc", "alias ls='ls --color'\n");
        test::TempFolder::Write(m_victim + "notes.txt", "the operator's own file\n");
        m_before = TreeContents(m_victim);
    }
    Outcome Import(const std::string& root) {
        return m_lab.Cli({"--backup", m_backup, "import-sd", root});
    }
    std::string DeviceFolder() const { return m_backup + m_card.DeviceIdText() + "/"; }

    FaultLab m_lab;
    std::string m_victim = m_lab.Folder("home-of-operator");
    std::string m_backup = m_lab.Folder("backup");
    datagen::CardData m_card = m_lab.Generate("week");
    std::map<std::string, std::string> m_before;
};

TEST_F(Links, ARecorderFolderThatIsALinkIsRefused) {
    fs::create_directories(m_backup);
    fs::create_directory_symlink(m_victim, m_backup + m_card.DeviceIdText());
    const std::string root = m_lab.WriteCard({m_card});
    const Outcome run = Import(root);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.out.find("is a link or belongs to another user"), std::string::npos) << run.out;
    EXPECT_EQ(TreeContents(m_victim), m_before);
    EXPECT_EQ(FaultLab::CardContents(root).size(), m_card.files.size());
}

TEST_F(Links, LinksInTheRecordersOwnFolderAreNeverFollowed) {
    // A raw copy's place holds a link to the operator's file: the copy replaces the link.
    const std::string copy =
        DeviceFolder() + "dtc/" + m_card.files[0].monthFolder + "/" + m_card.files[0].name;
    fs::create_directories(fs::path(copy).parent_path());
    fs::create_symlink(m_victim + "notes.txt", copy);
    const Outcome first = Import(m_lab.WriteCard({m_card}));
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(TreeContents(m_victim), m_before);
    // The marker swapped for a link to the operator's .bashrc: the recorder is refused.
    fs::remove(DeviceFolder() + "LastTime.ini");
    fs::create_symlink(m_victim + ".bashrc", DeviceFolder() + "LastTime.ini");
    const Outcome second = Import(m_lab.WriteCard({m_lab.Generate("month")}, "card2"));
    EXPECT_NE(second.exitCode, 0);
    EXPECT_NE(second.out.find("LastTime.ini"), std::string::npos) << second.out;
    EXPECT_EQ(TreeContents(m_victim), m_before);
}

TEST_F(Links, ACdaFolderThatIsALinkIsRefused) {
    fs::create_directories(m_backup);
    fs::create_directory_symlink(m_victim, m_backup + "cda");
    const std::string root = m_lab.WriteCard({m_card});
    const Outcome run = Import(root);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.out.find(m_backup + "cda/"), std::string::npos) << run.out;
    EXPECT_EQ(TreeContents(m_victim), m_before);
    EXPECT_EQ(FaultLab::CardContents(root).size(), m_card.files.size());
}

TEST_F(Links, ARecorderFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a folder of another user needs root";
    }
    // Another local user made the recorder's folder in a folder everyone can write to, with a
    // marker of their choosing.
    fs::create_directories(DeviceFolder());
    fs::permissions(m_backup, fs::perms::all);
    test::TempFolder::Write(DeviceFolder() + "LastTime.ini",
                            "[BACKUPINFO]\nLastTime=20891231235959\nNormalClose=1\n");
    ASSERT_EQ(::chown(DeviceFolder().c_str(), 65534, 65534), 0);
    const std::string root = m_lab.WriteCard({m_card});
    const Outcome run = Import(root);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.out.find("is a link or belongs to another user"), std::string::npos) << run.out;
    EXPECT_EQ(FaultLab::CardContents(root).size(), m_card.files.size());
    EXPECT_FALSE(fs::exists(m_backup + "cda"));
}

TEST_F(Links, ALinkOutOfTheCardIsNotFollowedAndAFileUnderTwoNamesCountsOnce) {
    const std::vector<std::string> expected = m_lab.CleanSnapshot({m_card});
    const std::string root = m_lab.WriteCard({m_card});
    // A file of another recorder lies outside the card; a link on the card points at it.
    const datagen::CardData other = m_lab.Generate("small", 4, &kSecondRecorder);
    const std::string outside = m_lab.WriteCard({other}, "elsewhere");
    const std::string link =
        root + "dtacho/" + other.files[0].monthFolder + "/" + other.files[0].name;
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(outside + "dtacho/" + other.files[0].monthFolder + "/" + other.files[0].name,
                       link);
    // The same file of this recorder also under a second name (a hard link) and a second
    // folder (a link to the month folder).
    const std::string month = root + "dtacho/" + m_card.files[0].monthFolder;
    fs::create_hard_link(month + "/" + m_card.files[0].name, month + "/" + "VQ0A1B2CDT_copy.dtc");
    fs::create_directory_symlink(month, root + "dtacho/again");
    const Outcome run = Import(root);
    EXPECT_NE(run.out.find("lead outside the card"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(link), std::string::npos) << run.out;
    EXPECT_EQ(Snapshot(m_backup), expected);  // nothing of the other recorder, nothing twice
    EXPECT_TRUE(
        fs::exists(outside + "dtacho/" + other.files[0].monthFolder + "/" + other.files[0].name));
}

}  // namespace
}  // namespace vantrel::faults
