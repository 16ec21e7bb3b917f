// The Windows files backend's wait for a lock that another handle holds: bounded by the time
// that passed on the clock, and ended when the other lets go. Another handle of the same file
// stands for another node: Windows locks belong to the handle.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "platform/files/files.h"
#include "platform/files/windows/file_handles.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_platform.h"

namespace {

// A handle of the lock file of its own, as another node would open it.
HANDLE OpenAsAnotherNode(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool LockWhole(HANDLE file, bool exclusive) {
  OVERLAPPED whole{};
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

// The handle of the other node in a test that lets its lock go during the wait.
HANDLE HeldByOther = INVALID_HANDLE_VALUE;

class WindowsFileLocksTest : public ::testing::Test {
 protected:
  void SetUp() override { StartSimulation(); }
  void TearDown() override { FileWaits = saved_; }

  ScratchDir dir_;
  FileWaitCalls saved_ = FileWaits;
};

TEST_F(WindowsFileLocksTest, TheWaitForALockGivesUpWhenItsBoundHasPassedOnTheClock) {
  HANDLE other = OpenAsAnotherNode("tolvex.lck");
  ASSERT_TRUE(LockWhole(other, true));
  // Each pause of the wait passes on the virtual clock.
  FileWaits.Pause = [](unsigned milliseconds) { AdvanceSimClock(milliseconds); };
  for (std::int64_t serviceMs : {0, 40, 400}) {
    std::int64_t start = SimElapsedMs();
    bool ran = false;
    int error = WithFileLock(
        "tolvex.lck", true, [&] { ran = true; }, [&](unsigned) { AdvanceSimClock(serviceMs); });
    EXPECT_EQ(error, ETIMEDOUT) << serviceMs;
    EXPECT_FALSE(ran);
    EXPECT_GE(SimElapsedMs() - start, LockWaitLimitMs) << serviceMs;
    EXPECT_LE(SimElapsedMs() - start, LockWaitLimitMs + 500) << serviceMs;
  }
  CloseHandle(other);
}

// The watch hears how long the wait has lasted, and the lock is taken once the other node
// lets it go.
TEST_F(WindowsFileLocksTest, TheLockIsTakenWhenTheOtherNodeLetsItGo) {
  HeldByOther = OpenAsAnotherNode("tolvex.lck");
  ASSERT_TRUE(LockWhole(HeldByOther, true));
  // The other node lets go two seconds into the wait.
  static std::int64_t letGoAt;
  letGoAt = SimElapsedMs() + 2000;
  FileWaits.Pause = [](unsigned milliseconds) {
    AdvanceSimClock(milliseconds);
    if (SimElapsedMs() >= letGoAt) {
      OVERLAPPED whole{};
      UnlockFileEx(HeldByOther, 0, MAXDWORD, MAXDWORD, &whole);
    }
  };
  unsigned lastHeard = 0;
  bool ran = false;
  std::int64_t start = SimElapsedMs();
  EXPECT_EQ(
      WithFileLock(
          "tolvex.lck", false, [&] { ran = true; }, [&](unsigned waited) { lastHeard = waited; }),
      0);
  EXPECT_TRUE(ran);
  EXPECT_GE(lastHeard, 1000u);
  EXPECT_LT(SimElapsedMs() - start, 4000);
  CloseHandle(HeldByOther);
}

}  // namespace
