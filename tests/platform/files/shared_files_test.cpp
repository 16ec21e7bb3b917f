// Rewrites of and appends to shared files and the lock that serialises them: a file is replaced
// whole or not at all, and an append goes in whole or not at all, whichever system call fails;
// the record lock keeps other programs out while it is held.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/files/files.h"
#include "platform/files/posix/file_calls.h"
#include "platform/seam/platform.h"
#include "tests/support/scratch_dir.h"

namespace {

// The entries of the working directory, by name.
std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes the nth call (1-based) of one system call fail with an error, or (error 0) write only
// one byte; the other calls go through.
struct Fault {
  const char* Call;
  int Nth;
  int Error;
};

int CallsLeft = 0;
int FaultError = 0;
// The calls that the faults go on to.
FileSystemCalls Under{};

bool Strikes() {
  return --CallsLeft == 0;
}

void Inject(const Fault& fault) {
  RestoreFileSystem();
  Under = FileSystem;
  CallsLeft = fault.Nth;
  FaultError = fault.Error;
  std::string call = fault.Call;
  if (call == "open") {
    FileSystem.Open = [](const char* path, int flags, mode_t mode) {
      if (Strikes()) return errno = FaultError, -1;
      return Under.Open(path, flags, mode);
    };
  } else if (call == "write") {
    FileSystem.Write = [](int descriptor, const void* buffer, size_t size) -> ssize_t {
      if (FaultError == 0) return Under.Write(descriptor, buffer, 1);
      if (Strikes()) return errno = FaultError, -1;
      return Under.Write(descriptor, buffer, size);
    };
  } else if (call == "fsync") {
    FileSystem.Fsync = [](int descriptor) {
      if (Strikes()) return errno = FaultError, -1;
      return Under.Fsync(descriptor);
    };
  } else if (call == "close") {
    FileSystem.Close = [](int descriptor) {
      int result = Under.Close(descriptor);
      if (Strikes()) return errno = FaultError, -1;
      return result;
    };
  } else if (call == "rename") {
    FileSystem.Rename = [](const char* from, const char* to) {
      if (Strikes()) return errno = FaultError, -1;
      return Under.Rename(from, to);
    };
  }
}

TEST(ReplaceFileTest, ReplacesTheWholeFileAndLeavesNothingElse) {
  ScratchDir dir;
  dir.WriteFile("standings.dat", "old content");
  EXPECT_EQ(ReplaceFile("standings.dat", "new"), 0);
  EXPECT_EQ(ReadWholeFile("standings.dat"), "new");
  EXPECT_EQ(ReplaceFile("fresh.dat", std::string(100000, 'x')), 0);
  EXPECT_EQ(ReadWholeFile("fresh.dat")->size(), 100000u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"fresh.dat", "standings.dat"}));
}

TEST(ReplaceFileTest, ALinkStaysALinkAndItsTargetIsReplaced) {
  ScratchDir dir;
  dir.WriteFile("real/tolvex.ans", "old");
  std::filesystem::create_symlink("real/tolvex.ans", "link.ans");
  EXPECT_EQ(ReplaceFile("link.ans", "new"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink("link.ans"));
  EXPECT_EQ(ReadWholeFile("real/tolvex.ans"), "new");
}

mode_t ModeOf(const char* path) {
  struct stat status {};
  EXPECT_EQ(stat(path, &status), 0) << path;
  return status.st_mode & 07777;
}

// A rewrite keeps the mode the sysop gave the file, whatever the umask of the node's user.
TEST(ReplaceFileTest, ARewriteKeepsTheOldFilesMode) {
  ScratchDir dir;
  // No ASSERT until the umask is given back: it would leave 077 for the tests after this one.
  mode_t before = umask(077);
  for (mode_t mode : {0664, 0644, 0660, 0600}) {
    dir.WriteFile("tolvex.dat", "old");
    EXPECT_EQ(chmod("tolvex.dat", mode), 0);
    EXPECT_EQ(ReplaceFile("tolvex.dat", "new"), 0);
    EXPECT_EQ(ModeOf("tolvex.dat"), mode);
    EXPECT_EQ(ReadWholeFile("tolvex.dat"), "new");
  }
  umask(before);
}

// Rewritten by root (tolvset, or a door run as root), a file stays the BBS user's.
TEST(ReplaceFileTest, ARewriteByTheSuperuserKeepsTheOldFilesOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file to another user";
  ScratchDir dir;
  dir.WriteFile("tolvex1.cfg", "old");
  ASSERT_EQ(chown("tolvex1.cfg", 4321, 4322), 0);
  EXPECT_EQ(ReplaceFile("tolvex1.cfg", "new"), 0);
  struct stat status {};
  ASSERT_EQ(stat("tolvex1.cfg", &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 4322u);
}

// A bulletin linked from the BBS's folder before the door first wrote it: the link's target is
// written, and the link stays.
TEST(ReplaceFileTest, ADanglingLinkIsWrittenAtItsTarget) {
  ScratchDir dir;
  std::filesystem::create_directory("bbs");
  std::filesystem::create_symlink("../real/top.ans", "bbs/top.ans");
  std::filesystem::create_directory("real");
  EXPECT_EQ(ReplaceFile("bbs/top.ans", "bulletin"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink("bbs/top.ans"));
  EXPECT_EQ(ReadWholeFile("real/top.ans"), "bulletin");
}

// A FIFO, a device or a folder in a shared file's place is refused, and nothing waits on it.
TEST(ReplaceFileTest, SomethingOtherThanARegularFileIsRefused) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo("fifo.dat", 0644), 0);
  std::filesystem::create_directory("folder.dat");
  std::filesystem::create_symlink("fifo.dat", "link.dat");
  EXPECT_EQ(ReplaceFile("fifo.dat", "x"), EINVAL);
  EXPECT_EQ(ReplaceFile("link.dat", "x"), EINVAL);
  EXPECT_EQ(ReplaceFile("folder.dat", "x"), EISDIR);
  EXPECT_EQ(ReplaceFile("/dev/null", "x"), EINVAL);
  for (const char* path : {"fifo.dat", "link.dat", "folder.dat", "/dev/null"}) {
    errno = 0;
    EXPECT_EQ(OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, 0644), -1) << path;
    EXPECT_EQ(errno, std::string(path) == "folder.dat" ? EISDIR : EINVAL) << path;
  }
  // A FIFO that has a reader is refused as well.
  int reader = open("fifo.dat", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(OpenRegularFile("fifo.dat", O_WRONLY | O_APPEND, 0644), -1);
  EXPECT_EQ(errno, EINVAL);
  close(reader);
  EXPECT_TRUE(std::filesystem::is_fifo("fifo.dat"));
  int file = OpenRegularFile("tolvex.log", O_WRONLY | O_APPEND | O_CREAT, 0644);
  EXPECT_GE(file, 0);
  close(file);
}

// Whatever call fails, the old file is there as it was and the new one is gone.
TEST(ReplaceFileTest, AFailureAtAnyStepLeavesTheOldFileWhole) {
  const Fault faults[] = {
      {"open", 1, EACCES}, {"write", 1, ENOSPC}, {"write", 1, EIO},    {"fsync", 1, EIO},
      {"close", 1, EIO},   {"rename", 1, EIO},   {"rename", 1, EXDEV},
  };
  for (const Fault& fault : faults) {
    ScratchDir dir;
    dir.WriteFile("standings.dat", "old content");
    Inject(fault);
    int error = ReplaceFile("standings.dat", "new content");
    RestoreFileSystem();
    EXPECT_EQ(error, fault.Error) << fault.Call << " " << fault.Nth;
    EXPECT_EQ(ReadWholeFile("standings.dat"), "old content") << fault.Call;
    EXPECT_EQ(Entries(), std::vector<std::string>{"standings.dat"}) << fault.Call;
  }
}

TEST(ReplaceFileTest, ShortWritesAreCarriedOn) {
  ScratchDir dir;
  Inject({"write", 1, 0});
  int error = ReplaceFile("standings.dat", "every byte arrives");
  RestoreFileSystem();
  EXPECT_EQ(error, 0);
  EXPECT_EQ(ReadWholeFile("standings.dat"), "every byte arrives");
}

TEST(ReadWholeFileTest, AReadErrorHalfWayGivesNothing) {
  ScratchDir dir;
  dir.WriteFile("standings.dat", std::string(40000, 'r'));
  Under = FileSystem;
  FileSystem.Read = [](int descriptor, void* buffer, size_t size) -> ssize_t {
    static int calls = 0;
    if (++calls == 2) return errno = EIO, -1;
    return Under.Read(descriptor, buffer, size);
  };
  errno = 0;
  std::optional<std::string> content = ReadWholeFile("standings.dat");
  RestoreFileSystem();
  EXPECT_EQ(content, std::nullopt);
  EXPECT_EQ(errno, EIO);
}

// The lock file is made for every node's user that may write the folder, not for the creator's
// umask; so is the log, which every node appends to.
TEST(WithFileLockTest, TheLockFileIsMadeForEveryoneWhoMayWriteTheFolder) {
  const std::pair<mode_t, mode_t> cases[] = {{0775, 0664}, {0777, 0666}, {0755, 0644}};
  for (const auto& [folder, lock] : cases) {
    ScratchDir dir;
    std::filesystem::create_directory("node");
    ASSERT_EQ(chmod("node", folder), 0);
    mode_t before = umask(077);
    EXPECT_EQ(WithFileLock("node/tolvex.lck", true, [] {}), 0);
    int log = OpenSharedFile("node/tolvex.log", O_WRONLY | O_APPEND);
    umask(before);
    EXPECT_GE(log, 0);
    close(log);
    EXPECT_EQ(ModeOf("node/tolvex.lck"), lock) << folder;
    EXPECT_EQ(ModeOf("node/tolvex.log"), lock) << folder;
  }
}

TEST(WithFileLockTest, ALockFileThatCannotBeMadeIsAnError) {
  ScratchDir dir;
  bool ran = false;
  EXPECT_EQ(WithFileLock("no/such/folder/tolvex.lck", true, [&] { ran = true; }), ENOENT);
  EXPECT_FALSE(ran);
}

// A write that takes a piece of what it is given and then fails, as a disk that fills up.
ssize_t WritePieceThenFail(int descriptor, const void* buffer, size_t size) {
  static bool full = false;
  if (full) return errno = ENOSPC, -1;
  full = true;
  return write(descriptor, buffer, size / 3);
}

// The text goes after what the file holds, whole, or not at all: a piece that a failed write
// left is cut off again.
TEST(AppendToSharedFileTest, AppendsTheWholeTextOrNothing) {
  struct Case {
    const char* Name;
    std::function<void()> Break;
    bool Whole;
  };
  const Case cases[] = {
      {"no fault", [] {}, true},
      {"short writes",
       [] {
         Inject({"write", 1, 0});
       },
       true},
      {"an interrupted write",
       [] {
         Inject({"write", 1, EINTR});
       },
       true},
      {"a failure at once",
       [] {
         Inject({"write", 1, ENOSPC});
       },
       false},
      {"a failure after a piece", [] { FileSystem.Write = WritePieceThenFail; }, false},
  };
  for (const Case& test : cases) {
    ScratchDir dir;
    dir.WriteFile("tolvex.log", "first entry\r\n");
    test.Break();
    SharedAppend appended = AppendToSharedFile("tolvex.log", "second entry\r\n");
    RestoreFileSystem();
    EXPECT_EQ(appended.OpenError, 0) << test.Name;
    EXPECT_EQ(appended.Whole, test.Whole) << test.Name;
    EXPECT_EQ(ReadWholeFile("tolvex.log"),
              test.Whole ? "first entry\r\nsecond entry\r\n" : "first entry\r\n")
        << test.Name;
  }
}

TEST(AppendToSharedFileTest, SomethingOtherThanARegularFileIsRefusedAndAMissingOneIsMade) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo("fifo.log", 0644), 0);
  std::filesystem::create_directory("folder.log");
  EXPECT_EQ(AppendToSharedFile("fifo.log", "x").OpenError, EINVAL);
  EXPECT_EQ(AppendToSharedFile("folder.log", "x").OpenError, EISDIR);
  EXPECT_EQ(AppendToSharedFile("no/such/folder/tolvex.log", "x").OpenError, ENOENT);
  EXPECT_TRUE(std::filesystem::is_fifo("fifo.log"));
  SharedAppend made = AppendToSharedFile("tolvex.log", "entry");
  EXPECT_EQ(made.OpenError, 0);
  EXPECT_TRUE(made.Whole);
  EXPECT_EQ(ReadWholeFile("tolvex.log"), "entry");
}

}  // namespace
