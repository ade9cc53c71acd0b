// SPDX-License-Identifier: GPL-3.0-or-later
// Folders below a trusted root (the operator's backup folder) reached without following
// symbolic links, and the file work done inside them. The backup folder may be shared with
// other people (a group folder, a file server); a folder that someone else put in place (a
// link, or a folder that belongs to another user) is refused, and files are read, replaced and
// removed without following links. So nothing outside the backup folder is ever read into it,
// written through it or deleted from it.
//
// Every operation works on an open folder handle: a folder renamed or swapped for a link after
// it was opened cannot redirect the work. A folder is trusted when it belongs to the user the
// program runs as, to root, or to the owner of the root itself (a file server that maps every
// file to one account).
//
// Failures return false or an empty result; LastError() then holds the errno of the failure
// (ELOOP for a link, EPERM for a folder of another user, ENOTDIR for a file in the way).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class SafeFolder {
public:
    enum class EntryType { kMissing, kFile, kFolder, kLink, kOther };
    struct Entry {
        std::string name;
        EntryType type = EntryType::kOther;
    };

    SafeFolder() = default;
    ~SafeFolder();
    SafeFolder(SafeFolder&& other) noexcept;
    SafeFolder& operator=(SafeFolder&& other) noexcept;
    SafeFolder(const SafeFolder&) = delete;
    SafeFolder& operator=(const SafeFolder&) = delete;

    // The root as the operator named it: a link they made is followed. With create, missing
    // folders along the path are made. Closed (IsOpen false) when it cannot be opened.
    static SafeFolder OpenRoot(const std::string& path, bool create);

    // A folder below this one by a name or a relative path "a/b/c": every step refuses links
    // and untrusted folders; with create, missing steps are made (mode 0777 under the umask).
    SafeFolder Open(std::string_view relative, bool create) const;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // The folder's path text, ending in '/', for messages and for readers that take paths.
    const std::string& Path() const { return m_path; }
    // The errno of the last failed operation on this object (or of the failed Open/OpenRoot
    // that made it).
    int LastError() const { return m_lastError; }

    // What a name in the folder is, links not followed.
    EntryType TypeOf(std::string_view name) const;
    // The names in the folder (without "." and ".."), in no particular order.
    std::vector<Entry> List() const;
    std::optional<std::uintmax_t> FileSize(std::string_view name) const;
    // Seconds since the last change of the entry, links not followed.
    std::optional<std::int64_t> AgeSeconds(std::string_view name) const;

    // The bytes of a regular file; nullopt when it is missing, a link, not a regular file,
    // larger than maxBytes or unreadable.
    std::optional<std::string> ReadFile(std::string_view name, std::uintmax_t maxBytes) const;
    // Replaces the file whole and durably: a temporary file beside it, flushed, renamed over
    // the name (a link of that name is replaced, not followed), the folder synced. An existing
    // file keeps its permission bits.
    bool WriteFile(std::string_view name, std::string_view bytes) const;
    // Removes a file or a link (never what a link points to); not a folder.
    bool RemoveFile(std::string_view name) const;
    // Removes an empty folder.
    bool RemoveEmptyFolder(std::string_view name) const;
    // Removes a folder with everything in it, links removed as links; true when it is gone.
    bool RemoveTree(std::string_view name) const;
    // Renames an entry into target (which may be this folder). With noReplace an existing
    // entry of the new name is never replaced (EEXIST).
    bool Rename(std::string_view name, const SafeFolder& target, std::string_view newName,
                bool noReplace) const;
    // Flushes the folder's entries to disk.
    bool Sync() const;

private:
    SafeFolder(int fd, std::string path, uid_t trustedOwner);
    bool Fail(int error) const;
    void Close();

    int m_fd = -1;
    std::string m_path;
    uid_t m_trustedOwner = 0;  // the root's owner, trusted besides the user and root
    mutable int m_lastError = 0;
};

// True for a name that is one path component: not empty, not "." or "..", without '/' or NUL.
bool IsPlainName(std::string_view name);

}  // namespace vantrel
