// The store's benchmark on Windows, which wine_bench.py runs under Wine: the door's StoreScore on
// the Windows files backend beside a floor of plain Win32 calls, the figures that
// bench/store_cost.cpp takes on Linux.
//   wine_store measure FOLDER SAMPLES SECONDS TAIL_MIB
// makes the player files in FOLDER and prints one line a figure, its name, the door's value and
// the floor's:
//   store-us       one node's StoreScore with 99 records, and one locked read and crash-safe
//                  rewrite of the same bytes (medians of SAMPLES each, taken in turn)
//   nine-per-s     stores a second of nine nodes storing at once for SECONDS, and rewrites a
//                  second of nine floor processes at once
//   tail-lock-ms   a store in a file of 99 records and TAIL_MIB MiB of other bytes after them,
//                  and the file copied in pieces under the lock to a new one
//   tail-peak-kib  the growth of the peak working set over each of those two
// and last "floor-move-retries N": how often a floor's move found the old file open and was
// tried again. Every part runs in copies of this program started in FOLDER, each given its part:
//   wine_store part PART NODE NUMBER YEAR MONTH DAY RESULT READY GO
// NUMBER is the samples or the seconds; RESULT the pipe for its numbers, one a line; READY a
// semaphore it releases once it is set up and GO an event it then waits for, so that the nodes
// start together.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/report.h"
#include "bench/store_steps.h"
#include "door/records/player_state.h"
#include "platform/seam/platform.h"

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD WaitLimitMs = 120000;
constexpr std::size_t FloorPieceBytes = 64 * 1024;
// How often, and how long apart, a floor's move is tried again while the old file is open.
constexpr int MoveRetryLimit = 200;
constexpr DWORD MoveRetryMs = 10;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "wine_store: %s: error %lu\n", what, GetLastError());
  std::exit(1);
}

// A name of ASCII letters as the wide calls take it.
std::wstring WideOf(const std::string& name) {
  return std::wstring(name.begin(), name.end());
}

HANDLE OpenShared(const wchar_t* name, DWORD access, DWORD disposition) {
  HANDLE file =
      CreateFileW(name, access, ShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("CreateFileW");
  return file;
}

void WriteWhole(HANDLE file, const char* data, DWORD size) {
  DWORD written = 0;
  if (!WriteFile(file, data, size, &written, nullptr) || written != size) Fail("WriteFile");
}

void WriteBytes(const wchar_t* name, const std::string& bytes) {
  HANDLE file = OpenShared(name, GENERIC_WRITE, CREATE_ALWAYS);
  WriteWhole(file, bytes.data(), static_cast<DWORD>(bytes.size()));
  CloseHandle(file);
}

// Makes the file that long, the bytes after its end zeros.
void Extend(const wchar_t* name, std::uint64_t size) {
  HANDLE file = OpenShared(name, GENERIC_WRITE, OPEN_EXISTING);
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
    Fail("SetEndOfFile");
  CloseHandle(file);
}

// The floors' exclusive lock of the whole lock file, held on the handle this gives. The wait is
// the system's own, where the door's tries again every few milliseconds.
HANDLE TakeFloorLock() {
  HANDLE lock = OpenShared(L"floor.lck", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  OVERLAPPED whole{};
  if (!LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) Fail("LockFileEx");
  return lock;
}

// The floors' end: the new file moved over the old one, the move written through, and the lock
// let go. Windows refuses the move while another program has the old file open (Wine whenever
// it is open at all), as the door's backend knows: the move is tried again then, as the door's
// is. The times it was tried again.
int MoveOverAndLetGo(const wchar_t* target, HANDLE lock) {
  int retries = 0;
  while (!MoveFileExW(L"floor.new", target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD error = GetLastError();
    bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!held || retries >= MoveRetryLimit) Fail("MoveFileExW");
    ++retries;
    Sleep(MoveRetryMs);
  }
  OVERLAPPED whole{};
  UnlockFileEx(lock, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(lock);
  return retries;
}

// The floor: the least that a store must do. Under the lock, the file read whole (the store adds
// to the records as they stand, which another node may have changed), then its bytes to a new
// file, flushed and moved over the old one. The times the move was tried again.
int ReadAndRewriteUnderLock(const std::string& bytes) {
  HANDLE lock = TakeFloorLock();
  HANDLE old = OpenShared(L"floor.dat", GENERIC_READ, OPEN_EXISTING);
  std::string read(bytes.size() + 1, '\0');
  DWORD got = 0;
  if (!ReadFile(old, read.data(), static_cast<DWORD>(read.size()), &got, nullptr) ||
      got != bytes.size())
    Fail("ReadFile");
  CloseHandle(old);
  HANDLE file = OpenShared(L"floor.new", GENERIC_WRITE, CREATE_NEW);
  WriteWhole(file, bytes.data(), static_cast<DWORD>(bytes.size()));
  if (!FlushFileBuffers(file)) Fail("FlushFileBuffers");
  CloseHandle(file);
  return MoveOverAndLetGo(L"floor.dat", lock);
}

// The floor of a store that keeps a long tail: under the lock, the file copied to a new one a
// piece at a time, the new one flushed and moved over the old one. The times the move was tried
// again.
int CopyUnderLock(const wchar_t* target) {
  HANDLE lock = TakeFloorLock();
  HANDLE old = OpenShared(target, GENERIC_READ, OPEN_EXISTING);
  HANDLE file = OpenShared(L"floor.new", GENERIC_WRITE, CREATE_NEW);
  std::vector<char> piece(FloorPieceBytes);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(old, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr))
      Fail("ReadFile");
    if (got == 0) break;
    WriteWhole(file, piece.data(), got);
  }
  if (!FlushFileBuffers(file)) Fail("FlushFileBuffers");
  CloseHandle(file);
  CloseHandle(old);
  return MoveOverAndLetGo(target, lock);
}

// The peak working set of this process so far. Under Wine it is the peak resident memory of the
// Linux process that runs the program (VmHWM), which is what the Linux benchmark reads.
double PeakWorkingSetKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<double>(counters.PeakWorkingSetSize) / 1024.0;
}

// Today on the machine's clock, as the door's platform gives a date.
CalendarDate Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return CalendarDate{now.wYear, now.wMonth, now.wDay};
}

// One copy's part of a measure.
struct Part {
  std::string Name;  // one, node, floor-node, tail-door, tail-floor
  int Node = 1;
  int Number = 0;  // the samples of "one", the seconds of the nodes
  CalendarDate Date;
};

// The numbers a part gives, after its setup and once every copy of the measure is set up
// (ready is called between the two).
std::vector<double> RunPart(const Part& part, const std::function<void()>& ready) {
  const std::string bytes = PlayerFileOf(static_cast<int>(MostPlayers), MonthDayYear(part.Date));
  int retries = 0;
  bool door = part.Name == "one" || part.Name == "node" || part.Name == "tail-door";
  if (door) AdmitNodeCaller(part.Node, part.Date);
  ready();
  // The nodes store for as long as they are given, each from the moment they all start.
  std::int64_t deadline = NowNs() + static_cast<std::int64_t>(part.Number) * 1000000000;
  if (part.Name == "one") {
    std::vector<double> medians = MedianTimesInTurn(
        part.Number, StoreOnce, [&] { retries += ReadAndRewriteUnderLock(bytes); });
    return {medians[0], medians[1], static_cast<double>(retries)};
  }
  if (part.Name == "node") return {CountUntil(deadline, StoreOnce), 0};
  if (part.Name == "floor-node") {
    double count = CountUntil(deadline, [&] { retries += ReadAndRewriteUnderLock(bytes); });
    return {count, static_cast<double>(retries)};
  }
  if (part.Name == "tail-door") {
    std::vector<double> figures = MillisecondsAndGrowth(StoreOnce, PeakWorkingSetKiB);
    figures.push_back(0);
    return figures;
  }
  std::vector<double> figures = MillisecondsAndGrowth(
      [&] { retries += CopyUnderLock(WideOf(PlayerFileName).c_str()); }, PeakWorkingSetKiB);
  figures.push_back(static_cast<double>(retries));
  return figures;
}

HANDLE HandleOf(const char* text) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(text, nullptr, 10)));
}

// A copy's life: its part run on the door's platform, its numbers written to the pipe.
int RunCopy(char** argv) {
  Part part{argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
            CalendarDate{std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])}};
  HANDLE result = HandleOf(argv[8]);
  HANDLE ready = HandleOf(argv[9]);
  HANDLE go = HandleOf(argv[10]);
  std::vector<double> numbers;
  int code = RunProgram([&] {
    numbers = RunPart(part, [&] {
      if (!ReleaseSemaphore(ready, 1, nullptr) ||
          WaitForSingleObject(go, WaitLimitMs) != WAIT_OBJECT_0)
        Fail("the start of the measure");
    });
  });
  std::string text = LinesOfNumbers(numbers);
  WriteWhole(result, text.data(), static_cast<DWORD>(text.size()));
  CloseHandle(result);
  return code;
}

std::wstring ThisProgram() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) Fail("GetModuleFileNameW");
  return std::wstring(path, length);
}

std::wstring WideNumber(HANDLE handle) {
  return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle));
}

// The numbers a copy wrote, one a line, until its pipe's end; closes the pipe.
std::vector<double> ReadNumbers(HANDLE pipe) {
  std::string text;
  char buffer[256];
  for (DWORD got = 0; ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0;)
    text.append(buffer, got);
  CloseHandle(pipe);
  return NumbersOfLines(text);
}

struct Copy {
  PROCESS_INFORMATION Process{};
  HANDLE Output = nullptr;
};

// Starts a copy of this program in the current folder for the part; only the pipe's write end
// of this copy is inherited with the ready semaphore and the go event.
Copy StartCopy(const Part& part, HANDLE ready, HANDLE go) {
  Copy copy;
  HANDLE write = nullptr;
  if (!CreatePipe(&copy.Output, &write, nullptr, 0) ||
      !SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    Fail("CreatePipe");
  std::wstring program = ThisProgram();
  std::wstring line = L"\"" + program + L"\" part " + WideOf(part.Name) + L" " +
                      std::to_wstring(part.Node) + L" " + std::to_wstring(part.Number) + L" " +
                      std::to_wstring(part.Date.Year) + L" " + std::to_wstring(part.Date.Month) +
                      L" " + std::to_wstring(part.Date.Day) + L" " + WideNumber(write) + L" " +
                      WideNumber(ready) + L" " + WideNumber(go);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &copy.Process))
    Fail("CreateProcessW");
  CloseHandle(write);
  CloseHandle(copy.Process.hThread);
  return copy;
}

// Runs the parts at once, each in a copy of this program, started together once all are set
// up; each copy's numbers.
std::vector<std::vector<double>> RunAll(const std::vector<Part>& parts) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE ready = CreateSemaphoreW(&inherited, 0, static_cast<LONG>(parts.size()), nullptr);
  HANDLE go = CreateEventW(&inherited, TRUE, FALSE, nullptr);
  if (ready == nullptr || go == nullptr) Fail("CreateSemaphoreW");
  std::vector<Copy> copies;
  for (const Part& part : parts) copies.push_back(StartCopy(part, ready, go));
  // A copy that ends before it is set up has failed.
  std::vector<HANDLE> watched{ready};
  for (const Copy& copy : copies) watched.push_back(copy.Process.hProcess);
  for (std::size_t set = 0; set < parts.size(); ++set) {
    if (WaitForMultipleObjects(static_cast<DWORD>(watched.size()), watched.data(), FALSE,
                               WaitLimitMs) != WAIT_OBJECT_0)
      Fail("a part's setup");
  }
  SetEvent(go);
  std::vector<std::vector<double>> numbers;
  for (const Copy& copy : copies) {
    numbers.push_back(ReadNumbers(copy.Output));
    DWORD code = 1;
    WaitForSingleObject(copy.Process.hProcess, INFINITE);
    GetExitCodeProcess(copy.Process.hProcess, &code);
    CloseHandle(copy.Process.hProcess);
    if (code != 0) {
      std::fprintf(stderr, "wine_store: a part ended with %lu\n", code);
      std::exit(1);
    }
  }
  CloseHandle(ready);
  CloseHandle(go);
  return numbers;
}

// The numbers a part gives, as many as wanted.
const std::vector<double>& Checked(const std::vector<double>& numbers, std::size_t wanted) {
  if (numbers.size() != wanted) {
    std::fprintf(stderr, "wine_store: a part gave %zu numbers\n", numbers.size());
    std::exit(1);
  }
  return numbers;
}

// The sum of the first numbers of the copies, and the sum of their second ones (the retries).
std::vector<double> Sums(const std::vector<std::vector<double>>& numbers) {
  std::vector<double> first;
  std::vector<double> second;
  for (const std::vector<double>& copy : numbers) {
    first.push_back(Checked(copy, 2)[0]);
    second.push_back(copy[1]);
  }
  return {Sum(first), Sum(second)};
}

int Measure(const char* folder, int samples, int seconds, std::uint64_t tailMiB) {
  if (!SetCurrentDirectoryA(folder)) Fail("SetCurrentDirectoryA");
  // A full month, the nine nodes' callers among the 99, all on the one day that the clock is
  // read for, so that a run across midnight still stores on the records' day.
  const CalendarDate today = Today();
  const std::string bytes = PlayerFileOf(static_cast<int>(MostPlayers), MonthDayYear(today));
  WriteBytes(WideOf(PlayerFileName).c_str(), bytes);
  WriteBytes(L"floor.dat", bytes);

  const std::vector<double> one = Checked(RunAll({Part{"one", 1, samples, today}})[0], 3);
  double retries = one[2];
  std::vector<Part> nodes;
  std::vector<Part> floors;
  for (int node = 1; node <= StoringNodes; ++node) {
    nodes.push_back(Part{"node", node, seconds, today});
    floors.push_back(Part{"floor-node", node, seconds, today});
  }
  const std::vector<double> stores = Sums(RunAll(nodes));
  const std::vector<double> rewrites = Sums(RunAll(floors));
  retries += rewrites[1];

  // A file that another program made far longer: the door's store first, which writes the tail
  // out whole, so that the floor copies the same bytes.
  WriteBytes(WideOf(PlayerFileName).c_str(), bytes);
  Extend(WideOf(PlayerFileName).c_str(), MostPlayers * RecordSize + tailMiB * 1024 * 1024);
  const std::vector<double> door = Checked(RunAll({Part{"tail-door", 1, 0, today}})[0], 3);
  const std::vector<double> floor = Checked(RunAll({Part{"tail-floor", 1, 0, today}})[0], 3);
  retries += floor[2];

  std::printf("store-us %.3f %.3f\n", one[0], one[1]);
  std::printf("nine-per-s %.3f %.3f\n", stores[0] / seconds, rewrites[0] / seconds);
  std::printf("tail-lock-ms %.3f %.3f\n", door[0], floor[0]);
  std::printf("tail-peak-kib %.3f %.3f\n", door[1], floor[1]);
  std::printf("floor-move-retries %.0f\n", retries);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 11 && std::strcmp(argv[1], "part") == 0) return RunCopy(argv);
  if (argc == 6 && std::strcmp(argv[1], "measure") == 0) {
    int samples = std::atoi(argv[3]);
    int seconds = std::atoi(argv[4]);
    if (samples > 0 && seconds > 0)
      return Measure(argv[2], samples, seconds, std::strtoull(argv[5], nullptr, 10));
  }
  std::fputs("usage: wine_store measure FOLDER SAMPLES SECONDS TAIL_MIB\n", stderr);
  return 2;
}
