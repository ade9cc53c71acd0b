// SPDX-License-Identifier: GPL-3.0-or-later
// One import of a recorder at a time, across processes and across computers that share the
// backup folder on a file server. The lock is a byte-range lock on ".import.lock" in the
// recorder's device folder: the kernel (or the file server, for NFS and SMB) lets it go when
// its holder ends, also when the holder is killed or its computer stops, so a crashed import
// never keeps it. The file itself stays; only the lock on it matters.
//
// Imports of different recorders hold different locks and run side by side.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vantrel {

class SafeFolder;

class RecorderLock {
public:
    RecorderLock() = default;
    ~RecorderLock();
    RecorderLock(RecorderLock&& other) noexcept;
    RecorderLock& operator=(RecorderLock&& other) noexcept;
    RecorderLock(const RecorderLock&) = delete;
    RecorderLock& operator=(const RecorderLock&) = delete;

    // Takes the lock of the device folder, waiting up to wait for another holder to let go.
    // False (errno set; EWOULDBLOCK when the wait ran out) when it cannot be had. A file
    // system without byte-range locks cannot serialise imports: the lock then counts as taken.
    bool Acquire(const SafeFolder& deviceFolder, std::chrono::milliseconds wait);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

inline constexpr const char* kRecorderLockName = ".import.lock";

}  // namespace vantrel
