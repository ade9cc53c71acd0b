// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file without ever leaving a truncated one: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over the target.
// AtomicWriteBatch does the same for many files at the cost of one flush for all of them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// False when any step fails (no space, no permission, a read-only medium); the target is then
// unchanged, no temporary file is left behind and errno tells why. A target that is a
// symbolic link is followed: the file it names is replaced (settings kept in a dotfiles
// folder stay where they are).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// The same for a name in an open folder; a link of that name is replaced, never followed.
bool WriteFileAtomicallyAt(int folderFd, std::string_view name, std::string_view bytes);

// True for the name of a temporary file that these writers make (".<name>.tmp-<pid>-..."):
// one left behind by a writer that was killed can be recognised and removed.
bool IsAtomicTempName(std::string_view name);

// Many atomic replacements with one flush: Add writes each file's bytes to a temporary file
// beside its target, Commit flushes them all to disk at once, then renames them over their
// targets in the order they were added and syncs each folder once. A target is replaced only
// once its new bytes are on disk, so a crash leaves every target either old or whole and new,
// never truncated. A file that must only appear once the others are safe (a marker of what
// was written) goes into a later Commit. Temporary files that were not committed are removed
// by the destructor.
class AtomicWriteBatch {
public:
    enum class FlushMode {
        kSyncFileSystem,  // one syncfs per file system (each file when that is unavailable)
        kSyncEachFile,    // fdatasync of each temporary file in turn
    };

    explicit AtomicWriteBatch(FlushMode mode = FlushMode::kSyncFileSystem);
    ~AtomicWriteBatch();
    AtomicWriteBatch(const AtomicWriteBatch&) = delete;
    AtomicWriteBatch& operator=(const AtomicWriteBatch&) = delete;

    // Writes the bytes to a new temporary file; false (nothing added, the target untouched)
    // when that fails. A target added again replaces its earlier bytes in the batch and moves
    // to the end of the order.
    bool Add(const std::filesystem::path& path, std::string_view bytes);
    // The same for a name in an open folder (the batch keeps its own handle of the folder); a
    // link of that name is replaced, never followed. requested names the target in Failed().
    bool AddAt(int folderFd, std::string_view name, std::string_view bytes, std::string requested);

    // Flushes, renames and syncs as above and empties the batch. False when any target was
    // not written: a failed flush writes none of them, a failed rename only its own target.
    // The temporary files of the targets not written are removed and Failed() names those
    // targets (as given to Add) in order.
    bool Commit();

    const std::vector<std::string>& Failed() const { return m_failed; }
    // The errno of the batch's first failure, in Add or Commit (0 when none).
    int LastError() const { return m_lastError; }
    std::size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        std::string requested;   // the path as given to Add
        std::string target;      // name in its folder
        std::string temp;        // name in its folder
        std::size_t folder = 0;  // index into m_folders
    };
    struct Folder {
        dev_t device = 0;
        ino_t inode = 0;
        int fd = -1;  // opened before the first write into it
        bool renamedInto = false;
    };

    // The index of the folder's entry, taking over fd (closed when the folder is known);
    // npos when fd is not a folder.
    std::size_t AdoptFolder(int fd);
    bool AddToFolder(std::size_t folder, std::string target, std::string_view bytes,
                     std::string requested);
    bool Fail(int error);
    bool FlushAll();
    void SyncFolders();
    void DiscardAll();
    void CloseFolders();

    FlushMode m_mode;
    std::vector<Entry> m_entries;
    std::vector<Folder> m_folders;
    std::vector<std::string> m_failed;
    int m_lastError = 0;
};

}  // namespace vantrel
