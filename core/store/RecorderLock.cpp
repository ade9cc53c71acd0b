// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder lock on POSIX: an open-file-description lock (held per open file, so two
// imports in one process exclude each other too), or a classic process lock where the file
// system does not know the former.
#include "core/store/RecorderLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <sys/stat.h>

#include "core/log/TraceLog.h"
#include "core/util/SafeFolder.h"

namespace vantrel {
namespace {

constexpr std::chrono::milliseconds kPollInterval{100};

// Classic process locks do not exclude two holders in one process; this set does.
std::mutex g_heldMutex;
std::set<std::pair<dev_t, ino_t>> g_heldFiles;

bool TryOfdLock(int fd, bool& unsupported) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        return true;
    }
    unsupported = errno == EINVAL;
    return false;
}

bool TryProcessLock(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    if (g_heldFiles.count({info.st_dev, info.st_ino}) != 0) {
        errno = EWOULDBLOCK;
        return false;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        return false;
    }
    g_heldFiles.insert({info.st_dev, info.st_ino});
    return true;
}

void ForgetProcessLock(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        const std::lock_guard<std::mutex> guard(g_heldMutex);
        g_heldFiles.erase({info.st_dev, info.st_ino});
    }
}

bool IsBusy(int error) {
    return error == EWOULDBLOCK || error == EAGAIN || error == EACCES;
}

}  // namespace

RecorderLock::~RecorderLock() {
    Release();
}

RecorderLock::RecorderLock(RecorderLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

RecorderLock& RecorderLock::operator=(RecorderLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool RecorderLock::Acquire(const SafeFolder& deviceFolder, std::chrono::milliseconds wait) {
    Release();
    const int fd = ::openat(deviceFolder.Fd(), kRecorderLockName,
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool ofdUnsupported = false;
    for (;;) {
        const bool locked = ofdUnsupported ? TryProcessLock(fd) : TryOfdLock(fd, ofdUnsupported);
        if (locked) {
            m_fd = fd;
            return true;
        }
        const int error = errno;
        if (ofdUnsupported && error == EINVAL) {
            continue;  // try the classic lock at once
        }
        if (error == ENOLCK || error == EOPNOTSUPP) {
            // A share mounted without locking: imports run, but are not serialised.
            TraceLog(VANTREL_TRACE_HERE, "no byte-range locks in %s: import not serialised",
                     deviceFolder.Path().c_str());
            m_fd = fd;
            return true;
        }
        if (!IsBusy(error) || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            errno = IsBusy(error) ? EWOULDBLOCK : error;
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

void RecorderLock::Release() {
    if (m_fd >= 0) {
        ForgetProcessLock(m_fd);
        ::close(m_fd);  // lets go of the lock
        m_fd = -1;
    }
}

}  // namespace vantrel
