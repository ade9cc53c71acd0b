// SPDX-License-Identifier: GPL-3.0-or-later
// SafeFolder on POSIX: openat with O_NOFOLLOW step by step, fstat for the owner, and the *at
// calls for everything inside a folder.
#include "core/util/SafeFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <utility>

#include "core/util/AtomicFile.h"

namespace vantrel {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string WithSeparator(std::string path) {
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    return path;
}

SafeFolder::EntryType TypeOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return SafeFolder::EntryType::kFile;
    }
    if (S_ISDIR(mode)) {
        return SafeFolder::EntryType::kFolder;
    }
    if (S_ISLNK(mode)) {
        return SafeFolder::EntryType::kLink;
    }
    return SafeFolder::EntryType::kOther;
}

// Opens one step below parentFd. A link of that name gives ELOOP (or ENOTDIR on some
// systems, told apart by lstat), a file ENOTDIR.
int OpenStep(int parentFd, const std::string& name, bool create) {
    int fd = ::openat(parentFd, name.c_str(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdirat(parentFd, name.c_str(), 0777) != 0 && errno != EEXIST) {
            return -1;
        }
        fd = ::openat(parentFd, name.c_str(), kFolderFlags);
    }
    if (fd < 0 && errno == ENOTDIR) {
        struct stat info {};
        if (::fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(info.st_mode)) {
            errno = ELOOP;
        }
    }
    return fd;
}

// Removes everything inside the open folder; true when all of it went.
bool EmptyFolder(int fd) {
    const int listFd = ::dup(fd);
    if (listFd < 0) {
        return false;
    }
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    bool ok = true;
    for (const std::string& name : names) {
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // gone meanwhile
        }
        if (S_ISDIR(info.st_mode)) {
            const int child = ::openat(fd, name.c_str(), kFolderFlags);
            ok = child >= 0 && EmptyFolder(child) && ok;
            if (child >= 0) {
                ::close(child);
            }
            ok = ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0 && ok;
        } else {
            ok = ::unlinkat(fd, name.c_str(), 0) == 0 && ok;
        }
    }
    return ok;
}

}  // namespace

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

SafeFolder::SafeFolder(int fd, std::string path, uid_t trustedOwner)
    : m_fd(fd), m_path(WithSeparator(std::move(path))), m_trustedOwner(trustedOwner) {}

SafeFolder::~SafeFolder() {
    Close();
}

SafeFolder::SafeFolder(SafeFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_path(std::move(other.m_path)),
      m_trustedOwner(other.m_trustedOwner),
      m_lastError(other.m_lastError) {}

SafeFolder& SafeFolder::operator=(SafeFolder&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_trustedOwner = other.m_trustedOwner;
        m_lastError = other.m_lastError;
    }
    return *this;
}

void SafeFolder::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool SafeFolder::Fail(int error) const {
    m_lastError = error;
    errno = error;
    return false;
}

SafeFolder SafeFolder::OpenRoot(const std::string& path, bool create) {
    SafeFolder result;
    if (path.empty()) {
        result.m_lastError = ENOENT;
        return result;
    }
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        result.m_lastError = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return result;
    }
    return SafeFolder(fd, path, info.st_uid);
}

SafeFolder SafeFolder::Open(std::string_view relative, bool create) const {
    SafeFolder result;
    result.m_trustedOwner = m_trustedOwner;
    if (m_fd < 0) {
        result.m_lastError = EBADF;
        return result;
    }
    int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    std::string path = m_path;
    std::size_t start = 0;
    while (fd >= 0 && start < relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string name(relative.substr(start, end - start));
        start = end + 1;
        if (name.empty()) {
            continue;
        }
        if (!IsPlainName(name)) {
            ::close(fd);
            result.m_lastError = EINVAL;
            return result;
        }
        const int child = OpenStep(fd, name, create);
        const int error = errno;
        ::close(fd);
        fd = child;
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            result.m_lastError = fd < 0 ? error : errno;
            if (fd >= 0) {
                ::close(fd);
            }
            return result;
        }
        const uid_t owner = info.st_uid;
        if (owner != ::geteuid() && owner != 0 && owner != m_trustedOwner) {
            ::close(fd);
            result.m_lastError = EPERM;
            return result;
        }
        path += name + "/";
    }
    if (fd < 0) {
        result.m_lastError = errno;
        return result;
    }
    return SafeFolder(fd, path, m_trustedOwner);
}

SafeFolder::EntryType SafeFolder::TypeOf(std::string_view name) const {
    struct stat info {};
    if (!IsPlainName(name) ||
        ::fstatat(m_fd, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryType::kMissing;
    }
    return TypeOfMode(info.st_mode);
}

std::vector<SafeFolder::Entry> SafeFolder::List() const {
    std::vector<Entry> entries;
    const int listFd = m_fd < 0 ? -1 : ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (dir == nullptr) {
        Fail(errno);
        if (listFd >= 0) {
            ::close(listFd);
        }
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        EntryType type = EntryType::kOther;
        switch (entry->d_type) {
            case DT_REG:
                type = EntryType::kFile;
                break;
            case DT_DIR:
                type = EntryType::kFolder;
                break;
            case DT_LNK:
                type = EntryType::kLink;
                break;
            default:
                type = TypeOf(name);
                break;  // DT_UNKNOWN on some file systems
        }
        entries.push_back(Entry{name, type});
    }
    ::closedir(dir);
    return entries;
}

std::optional<std::uintmax_t> SafeFolder::FileSize(std::string_view name) const {
    struct stat info {};
    if (!IsPlainName(name) ||
        ::fstatat(m_fd, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        Fail(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        Fail(S_ISLNK(info.st_mode) ? ELOOP : EISDIR);
        return std::nullopt;
    }
    return static_cast<std::uintmax_t>(info.st_size);
}

std::optional<std::int64_t> SafeFolder::AgeSeconds(std::string_view name) const {
    struct stat info {};
    if (!IsPlainName(name) ||
        ::fstatat(m_fd, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        Fail(errno);
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::time(nullptr)) -
           static_cast<std::int64_t>(info.st_mtim.tv_sec);
}

std::optional<std::string> SafeFolder::ReadFile(std::string_view name,
                                                std::uintmax_t maxBytes) const {
    if (!IsPlainName(name)) {
        Fail(EINVAL);
        return std::nullopt;
    }
    // O_NONBLOCK: a fifo put in place of the file must not hang the import.
    const int fd =
        ::openat(m_fd, std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        Fail(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        Fail(S_ISREG(info.st_mode) ? EFBIG : EINVAL);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            Fail(error);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > maxBytes) {
            ::close(fd);
            Fail(EFBIG);
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

bool SafeFolder::WriteFile(std::string_view name, std::string_view bytes) const {
    return WriteFileAtomicallyAt(m_fd, name, bytes) || Fail(errno);
}

bool SafeFolder::RemoveFile(std::string_view name) const {
    if (!IsPlainName(name)) {
        return Fail(EINVAL);
    }
    return ::unlinkat(m_fd, std::string(name).c_str(), 0) == 0 || Fail(errno);
}

bool SafeFolder::RemoveEmptyFolder(std::string_view name) const {
    if (!IsPlainName(name)) {
        return Fail(EINVAL);
    }
    return ::unlinkat(m_fd, std::string(name).c_str(), AT_REMOVEDIR) == 0 || Fail(errno);
}

bool SafeFolder::RemoveTree(std::string_view name) const {
    if (!IsPlainName(name)) {
        return Fail(EINVAL);
    }
    const std::string text(name);
    const int fd = ::openat(m_fd, text.c_str(), kFolderFlags);
    if (fd < 0) {
        // A link or a file of that name goes as it is; nothing there is fine too.
        if (errno == ENOENT) {
            return true;
        }
        return ::unlinkat(m_fd, text.c_str(), 0) == 0 || Fail(errno);
    }
    EmptyFolder(fd);
    ::close(fd);
    return ::unlinkat(m_fd, text.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT || Fail(errno);
}

bool SafeFolder::Rename(std::string_view name, const SafeFolder& target, std::string_view newName,
                        bool noReplace) const {
    if (!IsPlainName(name) || !IsPlainName(newName)) {
        return Fail(EINVAL);
    }
    const std::string from(name);
    const std::string to(newName);
    if (noReplace) {
        if (::renameat2(m_fd, from.c_str(), target.m_fd, to.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return Fail(errno);
        }
        // A file system without the no-replace rename (some network shares): look first. A
        // non-empty folder is never replaced by rename anyway.
        struct stat info {};
        if (::fstatat(target.m_fd, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            return Fail(EEXIST);
        }
    }
    return ::renameat(m_fd, from.c_str(), target.m_fd, to.c_str()) == 0 || Fail(errno);
}

bool SafeFolder::Sync() const {
    return ::fsync(m_fd) == 0 || Fail(errno);
}

}  // namespace vantrel
