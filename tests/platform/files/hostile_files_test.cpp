// The shared files against what a local user, a crash or a slow disk leaves in their way: links
// that lead nowhere or belong to someone else, new files that interrupted replacements left, an
// old file far longer than its content, and a lock held while the time passes between slices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/posix/file_calls.h"
#include "platform/seam/platform.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seam_faults.h"
#include "tests/support/sim_platform.h"

namespace {

// A user of this machine who is neither the tests' user nor root.
constexpr uid_t OtherUser = 4321;

// The opens of the file operations, counted; past a bound they fail, so that an open that would
// go on for ever ends the test instead.
int OpensMade = 0;
constexpr int MostOpens = 200;
decltype(FileSystemCalls::Open) OpenUnder = nullptr;

int CountedOpen(const char* path, int flags, mode_t mode) {
  if (++OpensMade > MostOpens) return errno = EMFILE, -1;
  return OpenUnder(path, flags, mode);
}

class HostileFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    OpensMade = 0;
    OpenUnder = FileSystem.Open;
    FileSystem.Open = CountedOpen;
  }
  void TearDown() override { RestoreFileSystem(); }

  ScratchDir dir_;
};

// A symbolic link at path, made by the tests' user and then given to another user.
void LinkOwnedBy(const std::string& target, const std::string& path, uid_t owner) {
  std::filesystem::create_symlink(target, path);
  ASSERT_EQ(lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << path;
}

// A sysop who links the log or the lock file to a folder that does not exist yet: the open ends
// with the link's error, after a few tries, for the lock, the log and a rewrite alike.
TEST_F(HostileFilesTest, ALinkThatLeadsNowhereIsAnErrorAfterAFewTries) {
  std::filesystem::create_symlink("logs/tolvex.log", "tolvex.log");
  std::filesystem::create_symlink("locks/tolvex.lck", "tolvex.lck");
  chmod(".", 0755);

  EXPECT_EQ(AppendToSharedFile("tolvex.log", "entry\r\n").OpenError, ENOENT);
  EXPECT_LE(OpensMade, 6);
  OpensMade = 0;
  bool ran = false;
  EXPECT_EQ(WithFileLock("tolvex.lck", true, [&] { ran = true; }), ENOENT);
  EXPECT_FALSE(ran);
  EXPECT_LE(OpensMade, 6);
  EXPECT_FALSE(std::filesystem::exists("logs"));
  EXPECT_FALSE(std::filesystem::exists("locks"));
}

// In a folder that other users may write, a link in the lock file's or the log's place is not
// followed, whoever made it; in the owner's own folder, the owner's link is.
TEST_F(HostileFilesTest, TheLockAndTheLogFollowNoLinkInAFolderOthersMayWrite) {
  dir_.WriteFile("real/tolvex.log", "");
  std::filesystem::create_symlink("real/tolvex.log", "tolvex.log");
  for (mode_t folder : {0775, 0757}) {
    ASSERT_EQ(chmod(".", folder), 0);
    EXPECT_EQ(AppendToSharedFile("tolvex.log", "entry\r\n").OpenError, ELOOP) << folder;
  }
  EXPECT_EQ(ReadWholeFile("real/tolvex.log"), "");
  ASSERT_EQ(chmod(".", 0755), 0);
  EXPECT_EQ(AppendToSharedFile("tolvex.log", "entry\r\n").OpenError, 0);
  EXPECT_EQ(ReadWholeFile("real/tolvex.log"), "entry\r\n");
}

// A link that belongs to neither this program's user nor root is not followed by any operation
// on a shared file, also when it stands further along a chain of links; the file it leads to is
// left as it was.
TEST_F(HostileFilesTest, ALinkOfAnotherUserIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser may give a link to another user";
  ASSERT_EQ(chmod(".", 0755), 0);
  dir_.WriteFile("home/.bashrc", "the victim's own lines\n");
  ASSERT_NO_FATAL_FAILURE(LinkOwnedBy("home/.bashrc", "b.asc", OtherUser));
  ASSERT_NO_FATAL_FAILURE(LinkOwnedBy("home/.bashrc", "tolvex.log", OtherUser));
  ASSERT_NO_FATAL_FAILURE(LinkOwnedBy("home/.bashrc", "tolvex.lck", OtherUser));
  // The first link is this program's own, the second another user's.
  ASSERT_NO_FATAL_FAILURE(LinkOwnedBy("home/.bashrc", "chained", OtherUser));
  std::filesystem::create_symlink("chained", "b.ans");

  EXPECT_EQ(ReplaceFile("b.asc", "bulletin"), EACCES);
  EXPECT_EQ(ReplaceFile("b.ans", "bulletin"), EACCES);
  EXPECT_EQ(AppendToSharedFile("tolvex.log", "$(sh ~/x)\r\n").OpenError, EACCES);
  EXPECT_EQ(WithFileLock("tolvex.lck", true, [] {}), EACCES);
  errno = 0;
  EXPECT_EQ(ReadSharedFileStart("b.asc", 100), std::nullopt);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(ReadWholeFile("home/.bashrc"), "the victim's own lines\n");
  EXPECT_TRUE(std::filesystem::is_symlink("b.asc"));

  // The same links made root's (or this program's user's) are followed.
  for (const char* link : {"b.asc", "chained"})
    ASSERT_EQ(lchown(link, 0, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(ReplaceFile("b.ans", "bulletin"), 0);
  EXPECT_EQ(ReadSharedFileStart("b.asc", 100), "bulletin");
  EXPECT_EQ(ReadWholeFile("home/.bashrc"), "bulletin");
}

// The names that a replacement's new file may have, beside others that only look like them.
TEST_F(HostileFilesTest, AReplacementRemovesTheStrayNewFilesOfItsFileOnceTheyAreOld) {
  dir_.WriteFile("tolvex.dat", "old");
  const std::vector<std::string> old = {"tolvex.dat.k3j9x0qa", "tolvex.dat.00000000"};
  const std::vector<std::string> kept = {
      "tolvex.dat.ABCDEFGH",                           // not a name the door gives
      "tolvex.dat.abcdefg",                            // seven characters
      "tolvex.dat.bak",       "ruzazor.dat.k3j9x0qa",  // another file's
      "xtolvex.dat.k3j9x0qa",
  };
  const timeval anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  for (const std::string& name : old) dir_.WriteFile(name, "partial");
  for (const std::string& name : kept) dir_.WriteFile(name, "other");
  for (const std::string& name : old) ASSERT_EQ(utimes(name.c_str(), anHourAgo), 0);
  for (const std::string& name : kept) ASSERT_EQ(utimes(name.c_str(), anHourAgo), 0);
  // One that another program is writing at this moment, and a folder of such a name.
  dir_.WriteFile("tolvex.dat.fresh000", "being written");
  std::filesystem::create_directory("tolvex.dat.folder00");
  ASSERT_EQ(utimes("tolvex.dat.folder00", anHourAgo), 0);

  EXPECT_EQ(ReplaceFile("tolvex.dat", "new"), 0);
  for (const std::string& name : old) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(name)) << name;
  EXPECT_TRUE(std::filesystem::exists("tolvex.dat.fresh000"));
  EXPECT_TRUE(std::filesystem::is_directory("tolvex.dat.folder00"));
  EXPECT_EQ(ReadWholeFile("tolvex.dat"), "new");
}

// The old file's bytes past an offset follow the new content, copied a piece at a time; a
// shorter old file adds nothing, and a missing one is made with the content alone.
TEST_F(HostileFilesTest, AReplacementKeepsTheOldFilesTailInPieces) {
  std::string tail(3 * ReplacementCopyBytes + 123, '\0');
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<char>('a' + i % 26);
  dir_.WriteFile("tolvex.dat", std::string(160, 'r') + tail);
  WatchFileWriteSizes();
  Replacement keep;
  keep.KeepOldFrom = 160;
  EXPECT_EQ(ReplaceFile("tolvex.dat", std::string(80, 'n'), keep), 0);
  EXPECT_EQ(ReadWholeFile("tolvex.dat"), std::string(80, 'n') + tail);
  EXPECT_LE(LargestFileWrite(), ReplacementCopyBytes);

  keep.KeepOldFrom = 1u << 30;
  EXPECT_EQ(ReplaceFile("tolvex.dat", "short", keep), 0);
  EXPECT_EQ(ReadWholeFile("tolvex.dat"), "short");
  EXPECT_EQ(ReplaceFile("fresh.dat", "made", keep), 0);
  EXPECT_EQ(ReadWholeFile("fresh.dat"), "made");
}

// A lock that stays held, each slice of the wait passed on the virtual clock, and the lines'
// service between the slices taking time of its own.
int HeldForEver(int, struct flock*, unsigned timeoutMs) {
  AdvanceSimClock(timeoutMs);
  errno = EAGAIN;
  return -1;
}

TEST_F(HostileFilesTest, TheWaitForALockGivesUpWhenItsBoundHasPassedOnTheClock) {
  for (std::int64_t serviceMs : {0, 40, 400}) {
    StartSimulation();
    FileSystem.WaitForLock = HeldForEver;
    std::int64_t start = SimElapsedMs();
    int error = WithFileLock(
        "tolvex.lck", true, [] {}, [&](unsigned) { AdvanceSimClock(serviceMs); });
    EXPECT_EQ(error, ETIMEDOUT);
    EXPECT_GE(SimElapsedMs() - start, LockWaitLimitMs) << serviceMs;
    EXPECT_LE(SimElapsedMs() - start, LockWaitLimitMs + 500) << serviceMs;
  }
}

}  // namespace
