// Store cost, taken in child processes that call the door's StoreScore on the quiet platform,
// each in the node directory as a node's door would be.
#include "bench/store_cost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/proc_stats.h"
#include "bench/report.h"
#include "bench/store_steps.h"
#include "door/records/player_file.h"
#include "platform/seam/platform.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0 ||
      write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror(path.c_str());
    std::exit(1);
  }
  close(descriptor);
}

// The floors' exclusive record lock, held on the descriptor this gives.
int TakeFloorLock() {
  int lock = open("floor.lck", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  struct flock region {};
  region.l_type = F_WRLCK;
  region.l_whence = SEEK_SET;
  fcntl(lock, F_SETLKW, &region);
  return lock;
}

// The floors' end: the new file renamed over the old one, the rename flushed into the folder,
// and the lock let go.
void RenameAndLetGo(const std::string& path, int lock) {
  rename("floor.new", path.c_str());
  int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fsync(folder);
  close(folder);
  close(lock);
}

// The floor: the least that a store must do. Under an exclusive record lock, the file read
// whole (the store adds to the records as they stand, which another node may have changed),
// then its bytes to a new file that takes the old one's owner and mode, flushed, renamed over
// the old one and the rename flushed into the folder.
void ReadAndRewriteUnderLock(const std::string& bytes) {
  int lock = TakeFloorLock();
  int old = open("floor.dat", O_RDONLY | O_CLOEXEC);
  std::string read(bytes.size() + 1, '\0');
  if (old < 0 || ::read(old, read.data(), read.size()) != static_cast<ssize_t>(bytes.size()))
    std::exit(1);
  close(old);
  struct stat status {};
  if (stat("floor.dat", &status) != 0) std::exit(1);
  int file = open("floor.new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fchown(file, status.st_uid, status.st_gid) != 0 || fchmod(file, status.st_mode & 07777) != 0)
    std::exit(1);
  if (write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::exit(1);
  fsync(file);
  close(file);
  RenameAndLetGo("floor.dat", lock);
}

// The floor of a store that keeps a long tail: under the lock, the file copied to a new one a
// piece at a time, the new one flushed and renamed over the old one.
void CopyUnderLock(const std::string& path) {
  int lock = TakeFloorLock();
  int old = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int file = open("floor.new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (old < 0 || file < 0) std::exit(1);
  std::vector<char> piece(64 * 1024);
  for (ssize_t got; (got = read(old, piece.data(), piece.size())) > 0;)
    if (write(file, piece.data(), static_cast<std::size_t>(got)) != got) std::exit(1);
  fsync(file);
  close(file);
  close(old);
  RenameAndLetGo(path, lock);
}

// The peak resident memory of this process so far.
double PeakResidentKiB() {
  std::optional<ProcessAccount> account = ReadProcessAccount(getpid());
  return account ? static_cast<double>(account->PeakResidentKiB) : 0;
}

// Today on the machine's clock, as the door's platform gives a date.
CalendarDate Today() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// A child's work, and the numbers it gives.
using Work = std::function<std::vector<double>()>;

// Runs work in a child in the folder; the child writes its results, one a line, to the pipe.
pid_t Spawn(const std::filesystem::path& folder, int output, const Work& work) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(folder.c_str()) != 0) _exit(1);
  std::vector<double> results;
  int code = RunProgram([&] { results = work(); });
  std::string text = LinesOfNumbers(results);
  if (code != 0 || write(output, text.data(), text.size()) < 0) _exit(1);
  _exit(0);
}

// The numbers written to the pipe, one a line, until its end; closes it.
std::vector<double> ReadResults(int descriptor) {
  std::string text;
  char buffer[256];
  for (ssize_t count; (count = read(descriptor, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(count));
  close(descriptor);
  return NumbersOfLines(text);
}

// Runs the works at once, each in a child; their results.
std::vector<double> RunAll(const std::filesystem::path& folder, const std::vector<Work>& works) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) std::exit(1);
  std::vector<pid_t> children;
  for (const auto& work : works) children.push_back(Spawn(folder, pipeEnds[1], work));
  close(pipeEnds[1]);
  std::vector<double> results = ReadResults(pipeEnds[0]);
  for (pid_t child : children) waitpid(child, nullptr, 0);
  return results;
}

}  // namespace

std::string TodayText() {
  return MonthDayYear(Today());
}

StoreFigures MeasureStoreCost(int samples, int seconds) {
  char pattern[] = "/tmp/tolvex-store-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::exit(1);
  std::filesystem::path folder = pattern;
  // A full month, the nine nodes' callers among the 99, all on the one day that the clock is
  // read for, so that a run across midnight still stores on the records' day.
  const CalendarDate today = Today();
  const std::string bytes = PlayerFileOf(static_cast<int>(MostPlayers), MonthDayYear(today));
  WriteBytes((folder / PlayerFileName).string(), bytes);
  WriteBytes((folder / "floor.dat").string(), bytes);

  StoreFigures figures;
  // One node's child writes the two medians as two results.
  std::vector<double> medians = RunAll(
      folder, {[&] {
        AdmitNodeCaller(1, today);
        return MedianTimesInTurn(samples, StoreOnce, [&] { ReadAndRewriteUnderLock(bytes); });
      }});
  if (medians.size() != 2) std::exit(1);
  figures.MedianUs = medians[0];
  figures.FloorMedianUs = medians[1];

  // The nodes start together and store until the same moment.
  std::int64_t deadline = NowNs() + static_cast<std::int64_t>(seconds) * 1000000000 + 200000000;
  std::vector<Work> nodes;
  std::vector<Work> floors;
  for (int node = 1; node <= StoringNodes; ++node) {
    nodes.push_back([node, today, deadline] {
      AdmitNodeCaller(node, today);
      return std::vector<double>{CountUntil(deadline, StoreOnce)};
    });
  }
  std::int64_t started = NowNs();
  figures.NineNodesPerSecond =
      Sum(RunAll(folder, nodes)) / (static_cast<double>(deadline - started) / 1e9);
  deadline = NowNs() + static_cast<std::int64_t>(seconds) * 1000000000 + 200000000;
  for (int node = 1; node <= StoringNodes; ++node)
    floors.push_back([&bytes, deadline] {
      return std::vector<double>{CountUntil(deadline, [&] { ReadAndRewriteUnderLock(bytes); })};
    });
  started = NowNs();
  figures.FloorNinePerSecond =
      Sum(RunAll(folder, floors)) / (static_cast<double>(deadline - started) / 1e9);

  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return figures;
}

TailStoreFigures MeasureTailStore(std::uint64_t tailBytes) {
  char pattern[] = "/tmp/tolvex-tail-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::exit(1);
  std::filesystem::path folder = pattern;
  const CalendarDate today = Today();
  const std::string path = (folder / PlayerFileName).string();
  WriteBytes(path, PlayerFileOf(static_cast<int>(MostPlayers), MonthDayYear(today)));
  if (truncate(path.c_str(), static_cast<off_t>(MostPlayers * RecordSize + tailBytes)) != 0)
    std::exit(1);

  TailStoreFigures figures;
  // The door's store first: it writes the tail out whole, so that the floor copies the same bytes.
  std::vector<double> door = RunAll(folder, {[&] {
                                      AdmitNodeCaller(1, today);
                                      return MillisecondsAndGrowth(StoreOnce, PeakResidentKiB);
                                    }});
  std::vector<double> floor =
      RunAll(folder, {[&] {
               return MillisecondsAndGrowth([] { CopyUnderLock(PlayerFileName); }, PeakResidentKiB);
             }});
  if (door.size() != 2 || floor.size() != 2) std::exit(1);
  figures.LockMs = door[0];
  figures.PeakGrowthKiB = door[1];
  figures.FloorLockMs = floor[0];
  figures.FloorPeakGrowthKiB = floor[1];
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return figures;
}
