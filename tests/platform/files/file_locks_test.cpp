// The lock of a file that every node shares, on either system: what an exclusive and a shared
// lock keep out, that the lock goes with the program, and nested calls on a lock already held.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "tests/support/other_node_lock.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(WithFileLockTest, AnExclusiveLockKeepsEveryOtherProgramOut) {
  ScratchDir dir;
  bool ran = false;
  EXPECT_EQ(WithFileLock("tolvex.lck", true,
                         [&] {
                           ran = true;
                           EXPECT_FALSE(AnotherNodeCouldLock("tolvex.lck", true));
                           EXPECT_FALSE(AnotherNodeCouldLock("tolvex.lck", false));
                         }),
            0);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(AnotherNodeCouldLock("tolvex.lck", true));
}

TEST(WithFileLockTest, ASharedLockLetsReadersIn) {
  ScratchDir dir;
  EXPECT_EQ(WithFileLock("tolvex.lck", false,
                         [&] {
                           EXPECT_TRUE(AnotherNodeCouldLock("tolvex.lck", false));
                           EXPECT_FALSE(AnotherNodeCouldLock("tolvex.lck", true));
                         }),
            0);
}

TEST(WithFileLockTest, TheLockGoesWhenTheBodyEndsTheProgram) {
  ScratchDir dir;
  int code = RunProgram([] { WithFileLock("tolvex.lck", true, [] { EndProgram(5); }); });
  EXPECT_EQ(code, 5);
  EXPECT_TRUE(AnotherNodeCouldLock("tolvex.lck", true));
}

// A nested call must not open and close the lock file again: that would let the outer lock go
// while the outer body still runs.
TEST(WithFileLockTest, ANestedLockKeepsTheOuterLockHeld) {
  ScratchDir dir;
  struct Case {
    bool OuterExclusive;
    bool InnerExclusive;
    const char* InnerPath;
  };
  const Case cases[] = {
      {true, true, "tolvex.lck"},
      {true, false, "tolvex.lck"},
      {false, false, "tolvex.lck"},
      {true, true, "./tolvex.lck"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(std::string(each.InnerPath) +
                 (each.OuterExclusive ? " in exclusive" : " in shared"));
    bool innerRan = false;
    int inner = -1;
    int outer = WithFileLock("tolvex.lck", each.OuterExclusive, [&] {
      inner = WithFileLock(each.InnerPath, each.InnerExclusive, [&] { innerRan = true; });
      // After the inner call the outer lock still keeps a writer out.
      EXPECT_FALSE(AnotherNodeCouldLock("tolvex.lck", true));
    });
    EXPECT_EQ(outer, 0);
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(AnotherNodeCouldLock("tolvex.lck", true));
  }
}

TEST(WithFileLockTest, ANestedExclusiveLockInASharedOneIsRefused) {
  ScratchDir dir;
  bool innerRan = false;
  int inner = -1;
  EXPECT_EQ(WithFileLock("tolvex.lck", false,
                         [&] {
                           inner = WithFileLock("tolvex.lck", true, [&] { innerRan = true; });
                           EXPECT_FALSE(AnotherNodeCouldLock("tolvex.lck", true));
                           EXPECT_TRUE(AnotherNodeCouldLock("tolvex.lck", false));
                         }),
            0);
  EXPECT_EQ(inner, EDEADLK);
  EXPECT_FALSE(innerRan);
}

TEST(WithFileLockTest, ANestedLockOnAnotherFileIsItsOwn) {
  ScratchDir dir;
  bool otherHeld = false;
  EXPECT_EQ(WithFileLock("tolvex.lck", true,
                         [&] {
                           EXPECT_EQ(WithFileLock("other.lck", true, [&] { otherHeld = true; }), 0);
                           EXPECT_FALSE(AnotherNodeCouldLock("tolvex.lck", true));
                         }),
            0);
  EXPECT_TRUE(otherHeld);
  EXPECT_TRUE(std::filesystem::exists("other.lck"));
}

}  // namespace
