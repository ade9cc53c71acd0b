// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder lock: one holder at a time per recorder, also within one process; a holder that
// is killed does not keep it; other recorders are not held up.
#include "core/store/RecorderLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/util/SafeFolder.h"
#include "tests/support/TempFolder.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

class RecorderLockTest : public ::testing::Test {
protected:
    SafeFolder Device(const char* id) const {
        return SafeFolder::OpenRoot(m_tmp.Folder("backup"), true).Open(id, true);
    }
    test::TempFolder m_tmp;
};

TEST_F(RecorderLockTest, OneHolderPerRecorderAndOthersGoOn) {
    RecorderLock first;
    ASSERT_TRUE(first.Acquire(Device("VQ0A1B2C"), 0ms));
    RecorderLock second;
    EXPECT_FALSE(second.Acquire(Device("VQ0A1B2C"), 200ms));
    EXPECT_EQ(errno, EWOULDBLOCK);
    RecorderLock other;
    EXPECT_TRUE(other.Acquire(Device("VQ3C4D5E"), 0ms));
    first.Release();
    EXPECT_TRUE(second.Acquire(Device("VQ0A1B2C"), 0ms));
}

TEST_F(RecorderLockTest, AKilledHolderDoesNotKeepTheLock) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecorderLock held;
        const char state = held.Acquire(Device("VQ0A1B2C"), 0ms) ? 'y' : 'n';
        (void)!::write(ready[1], &state, 1);
        ::pause();
        ::_exit(0);
    }
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'y');
    RecorderLock waiting;
    EXPECT_FALSE(waiting.Acquire(Device("VQ0A1B2C"), 0ms));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(waiting.Acquire(Device("VQ0A1B2C"), 0ms));
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
}  // namespace vantrel
