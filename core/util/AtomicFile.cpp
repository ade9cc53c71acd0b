// SPDX-License-Identifier: GPL-3.0-or-later
// Atomic file replacement on POSIX: temporary file beside the target, fsync, rename, fsync of
// the folder. A reader sees the old file or the new one, never a part of either. The batch
// defers the flush so that hundreds of files cost one journal commit instead of one each.
// Everything happens relative to an open folder handle, so the target's folder cannot be
// swapped between the temporary file and the rename.
#include "core/util/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

namespace vantrel {
namespace {

constexpr std::string_view kTempMarker = ".tmp-";

// Writing through a symbolic link replaces the file it names, not the link itself.
std::filesystem::path ResolveTarget(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        std::filesystem::path resolved = std::filesystem::canonical(path, ec);
        if (!ec) {
            return resolved;
        }
    }
    return path;
}

// A name no other writer uses: process id, a per-process counter and the clock, and O_EXCL
// on creation catches what is left.
std::string TempName(std::string_view target) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string name = ".";
    name += target;
    name += kTempMarker;
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter.fetch_add(1));
    name += '-';
    name += std::to_string(ticks & 0xFFFFFF);
    return name;
}

// Creates the temporary file without following a link of its name; -1 with errno on failure.
int CreateTemp(int folderFd, std::string_view target, std::string& tempName) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempName = TempName(target);
        // 0666 under the umask, as a newly created file would get.
        const int fd = ::openat(folderFd, tempName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// An existing target keeps its permission bits (a private Account.ini stays private). A link
// of the target's name is not asked: it is about to be replaced.
bool KeepMode(int fd, int folderFd, const std::string& target) {
    struct stat info {};
    if (::fstatat(folderFd, target.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISREG(info.st_mode)) {
        return true;
    }
    return ::fchmod(fd, info.st_mode & 07777) == 0;
}

bool ValidName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Writes the bytes to a new temporary file beside the target, flushing them when asked; false
// (errno set, no temporary file left) when any step fails.
bool WriteTemp(int folderFd, const std::string& target, std::string_view bytes, bool flush,
               std::string& tempName) {
    const int fd = CreateTemp(folderFd, target, tempName);
    if (fd < 0) {
        return false;
    }
    bool ok = KeepMode(fd, folderFd, target) && WriteAll(fd, bytes) && (!flush || ::fsync(fd) == 0);
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlinkat(folderFd, tempName.c_str(), 0);
        errno = error;
    }
    return ok;
}

bool SyncFileData(int folderFd, const std::string& name) {
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fdatasync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

int OpenFolder(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

bool IsAtomicTempName(std::string_view name) {
    const std::size_t marker = name.rfind(kTempMarker);
    if (name.size() < 2 || name[0] != '.' || marker == std::string_view::npos || marker < 2) {
        return false;
    }
    // "<pid>-<counter>-<ticks>": digits and two dashes.
    int dashes = 0;
    for (const char c : name.substr(marker + kTempMarker.size())) {
        if (c == '-') {
            ++dashes;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dashes == 2;
}

bool WriteFileAtomicallyAt(int folderFd, std::string_view name, std::string_view bytes) {
    if (folderFd < 0 || !ValidName(name)) {
        errno = EINVAL;
        return false;
    }
    const std::string target(name);
    std::string tempName;
    if (!WriteTemp(folderFd, target, bytes, true, tempName)) {
        return false;
    }
    if (::renameat(folderFd, tempName.c_str(), folderFd, target.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folderFd, tempName.c_str(), 0);
        errno = error;
        return false;
    }
    // The rename is only durable once the folder entry is on disk. Some file systems cannot
    // sync a folder; the new file is in place by then, so this step is best effort.
    ::fsync(folderFd);
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    if (path.empty() || !path.has_filename()) {
        errno = EINVAL;
        return false;
    }
    const std::filesystem::path target = ResolveTarget(path);
    const int folderFd = OpenFolder(target.parent_path());
    if (folderFd < 0) {
        return false;
    }
    const bool ok = WriteFileAtomicallyAt(folderFd, target.filename().string(), bytes);
    const int error = errno;
    ::close(folderFd);
    errno = error;
    return ok;
}

AtomicWriteBatch::AtomicWriteBatch(FlushMode mode) : m_mode(mode) {}

AtomicWriteBatch::~AtomicWriteBatch() {
    for (const Entry& entry : m_entries) {
        ::unlinkat(m_folders[entry.folder].fd, entry.temp.c_str(), 0);
    }
    CloseFolders();
}

bool AtomicWriteBatch::Fail(int error) {
    if (m_lastError == 0) {
        m_lastError = error;
    }
    return false;
}

bool AtomicWriteBatch::Add(const std::filesystem::path& path, std::string_view bytes) {
    if (path.empty() || !path.has_filename()) {
        return Fail(EINVAL);
    }
    const std::filesystem::path target = ResolveTarget(path);
    const int fd = OpenFolder(target.parent_path());
    if (fd < 0) {
        return Fail(errno);
    }
    const std::size_t folder = AdoptFolder(fd);
    if (folder == std::string::npos) {
        return Fail(ENOTDIR);
    }
    return AddToFolder(folder, target.filename().string(), bytes, path.string());
}

bool AtomicWriteBatch::AddAt(int folderFd, std::string_view name, std::string_view bytes,
                             std::string requested) {
    if (folderFd < 0 || !ValidName(name)) {
        return Fail(EINVAL);
    }
    const int fd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return Fail(errno);
    }
    const std::size_t folder = AdoptFolder(fd);
    if (folder == std::string::npos) {
        return Fail(ENOTDIR);
    }
    return AddToFolder(folder, std::string(name), bytes, std::move(requested));
}

bool AtomicWriteBatch::AddToFolder(std::size_t folder, std::string target, std::string_view bytes,
                                   std::string requested) {
    std::string tempName;
    if (!WriteTemp(m_folders[folder].fd, target, bytes, false, tempName)) {
        return Fail(errno);
    }
    // Only the newest bytes of a target are renamed; the earlier ones stay pending until the
    // new temporary file is complete, so a failed write keeps them.
    const auto earlier = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.folder == folder && entry.target == target;
    });
    if (earlier != m_entries.end()) {
        ::unlinkat(m_folders[folder].fd, earlier->temp.c_str(), 0);
        m_entries.erase(earlier);
    }
    m_entries.push_back(
        Entry{std::move(requested), std::move(target), std::move(tempName), folder});
    return true;
}

bool AtomicWriteBatch::Commit() {
    m_failed.clear();
    bool ok = true;
    if (!FlushAll()) {
        Fail(errno);
        DiscardAll();
        ok = false;
    } else {
        // Every new file is on disk by now: a target that cannot be replaced (a folder in its
        // place, no permission) fails alone, and the others still go in, in the order added.
        for (const Entry& entry : m_entries) {
            Folder& folder = m_folders[entry.folder];
            if (::renameat(folder.fd, entry.temp.c_str(), folder.fd, entry.target.c_str()) != 0) {
                Fail(errno);
                ::unlinkat(folder.fd, entry.temp.c_str(), 0);
                m_failed.push_back(entry.requested);
                ok = false;
            } else {
                folder.renamedInto = true;
            }
        }
        SyncFolders();
    }
    m_entries.clear();
    CloseFolders();
    return ok;
}

// The folder is opened before the first write into it, so that a later syncfs on it reports
// every write-back error of these files. Folders are told apart by device and inode, so two
// spellings of one folder share an entry.
std::size_t AtomicWriteBatch::AdoptFolder(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
        ::close(fd);
        return std::string::npos;
    }
    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        if (m_folders[i].device == info.st_dev && m_folders[i].inode == info.st_ino) {
            ::close(fd);
            return i;
        }
    }
    m_folders.push_back(Folder{info.st_dev, info.st_ino, fd, false});
    return m_folders.size() - 1;
}

// One syncfs per file system writes all files of the batch with a single journal commit;
// where syncfs is unavailable, files are flushed one by one.
bool AtomicWriteBatch::FlushAll() {
    std::vector<bool> flushed(m_folders.size(), false);
    if (m_mode == FlushMode::kSyncFileSystem) {
        std::vector<dev_t> devices;
        for (std::size_t i = 0; i < m_folders.size(); ++i) {
            if (std::find(devices.begin(), devices.end(), m_folders[i].device) != devices.end()) {
                flushed[i] = true;
            } else if (::syncfs(m_folders[i].fd) == 0) {
                devices.push_back(m_folders[i].device);
                flushed[i] = true;
            } else if (errno != ENOSYS) {
                return false;  // a write-back error: some data may not be on disk
            }
        }
    }
    for (const Entry& entry : m_entries) {
        if (!flushed[entry.folder] && !SyncFileData(m_folders[entry.folder].fd, entry.temp)) {
            return false;
        }
    }
    return true;
}

// Best effort, as for a single file: the renames have happened by then.
void AtomicWriteBatch::SyncFolders() {
    for (const Folder& folder : m_folders) {
        if (folder.renamedInto) {
            ::fsync(folder.fd);
        }
    }
}

void AtomicWriteBatch::DiscardAll() {
    for (const Entry& entry : m_entries) {
        ::unlinkat(m_folders[entry.folder].fd, entry.temp.c_str(), 0);
        m_failed.push_back(entry.requested);
    }
}

void AtomicWriteBatch::CloseFolders() {
    for (const Folder& folder : m_folders) {
        ::close(folder.fd);
    }
    m_folders.clear();
}

}  // namespace vantrel
