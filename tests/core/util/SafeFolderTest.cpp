// SPDX-License-Identifier: GPL-3.0-or-later
// SafeFolder: folders below the backup folder are reached and files in them read, replaced and
// removed without ever following a link, and a folder of another user is refused. Each case
// puts a link (or a fifo, or a foreign folder) where the work happens and checks that the
// operator's file it points at stays as it was.
#include "core/util/SafeFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/TempFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

class SafeFolderTest : public ::testing::Test {
protected:
    SafeFolderTest() {
        TempFolder::Write(m_victim, "the operator's own file\n");
        fs::create_directories(m_tmp.Folder("backup/VQ0A1B2C"));
    }
    SafeFolder Root() const { return SafeFolder::OpenRoot(m_tmp.Folder("backup"), false); }

    TempFolder m_tmp;
    std::string m_victim = m_tmp.Folder("home") + ".bashrc";
};

TEST_F(SafeFolderTest, FoldersAreOpenedAndMadeOnlyWithoutLinks) {
    const SafeFolder root = Root();
    ASSERT_TRUE(root.IsOpen());
    const SafeFolder made = root.Open("VQ0A1B2C/dtc/201503", true);
    ASSERT_TRUE(made.IsOpen());
    EXPECT_EQ(made.Path(), m_tmp.Folder("backup") + "VQ0A1B2C/dtc/201503/");
    EXPECT_TRUE(fs::is_directory(made.Path()));

    fs::create_directory_symlink(m_tmp.Folder("home"), m_tmp.Folder("backup") + "VQ3C4D5E");
    const SafeFolder link = root.Open("VQ3C4D5E", true);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.LastError(), ELOOP);
    const SafeFolder below = root.Open("VQ3C4D5E/dtc", true);
    EXPECT_FALSE(below.IsOpen());
    EXPECT_FALSE(fs::exists(m_tmp.Folder("home") + "dtc"));
    EXPECT_FALSE(root.Open("../home", false).IsOpen());
}

TEST_F(SafeFolderTest, FilesAreReadAndReplacedWithoutFollowingLinks) {
    const SafeFolder device = Root().Open("VQ0A1B2C", false);
    fs::create_symlink(m_victim, device.Path() + "LastTime.ini");
    EXPECT_FALSE(device.ReadFile("LastTime.ini", 1024));
    EXPECT_EQ(device.TypeOf("LastTime.ini"), SafeFolder::EntryType::kLink);
    ASSERT_TRUE(device.WriteFile("LastTime.ini", "[BACKUPINFO]\n"));
    EXPECT_EQ(device.TypeOf("LastTime.ini"), SafeFolder::EntryType::kFile);
    EXPECT_EQ(TempFolder::Read(m_victim), "the operator's own file\n");
    EXPECT_EQ(device.ReadFile("LastTime.ini", 1024).value_or(""), "[BACKUPINFO]\n");
    EXPECT_FALSE(device.ReadFile("LastTime.ini", 4));  // larger than asked for

    // A fifo put in a file's place neither hangs the reader nor counts as a file.
    ASSERT_EQ(::mkfifo((device.Path() + "system.log").c_str(), 0600), 0);
    EXPECT_FALSE(device.ReadFile("system.log", 1024));

    fs::create_symlink(m_victim, device.Path() + "old.dtc");
    EXPECT_TRUE(device.RemoveFile("old.dtc"));
    EXPECT_TRUE(fs::exists(m_victim));
}

TEST_F(SafeFolderTest, ATreeIsRemovedWithoutFollowingItsLinks) {
    const SafeFolder root = Root();
    const SafeFolder staging = root.Open(".staging-x/deep", true);
    ASSERT_TRUE(staging.IsOpen());
    TempFolder::Write(staging.Path() + "a.cda", "x");
    fs::create_directory_symlink(m_tmp.Folder("home"), staging.Path() + "home");
    fs::create_symlink(m_victim, staging.Path() + "b.cda");
    EXPECT_TRUE(root.RemoveTree(".staging-x"));
    EXPECT_FALSE(fs::exists(m_tmp.Folder("backup") + ".staging-x"));
    EXPECT_EQ(TempFolder::Read(m_victim), "the operator's own file\n");
}

TEST_F(SafeFolderTest, ARenameNeverReplacesWhatIsThereWhenAskedNotTo) {
    const SafeFolder root = Root();
    ASSERT_TRUE(root.Open("cda/.staging", true).IsOpen());
    ASSERT_TRUE(root.Open("cda/20150312080102", true).IsOpen());
    TempFolder::Write(m_tmp.Folder("backup") + "cda/20150312080102/r.dat", "record");
    const SafeFolder cda = root.Open("cda", false);
    EXPECT_FALSE(cda.Rename(".staging", cda, "20150312080102", true));
    EXPECT_EQ(cda.LastError(), EEXIST);
    EXPECT_TRUE(cda.Rename(".staging", cda, "20150312080103", true));
    EXPECT_TRUE(fs::is_directory(m_tmp.Folder("backup") + "cda/20150312080103"));
}

TEST_F(SafeFolderTest, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a folder of another user needs root";
    }
    const std::string foreign = m_tmp.Folder("backup") + "VQ3C4D5E";
    fs::create_directories(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    const SafeFolder folder = Root().Open("VQ3C4D5E", false);
    EXPECT_FALSE(folder.IsOpen());
    EXPECT_EQ(folder.LastError(), EPERM);
    // The owner of the backup folder itself is trusted: a file server that maps every file to
    // one account shows all folders as that account's.
    ASSERT_EQ(::chown(m_tmp.Folder("backup").c_str(), 65534, 65534), 0);
    EXPECT_TRUE(Root().Open("VQ3C4D5E", false).IsOpen());
}

}  // namespace
}  // namespace vantrel
