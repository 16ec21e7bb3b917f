// The fault injector over the system-call tables of the line and the files.
#include "tests/support/seam_faults.h"

#include <errno.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/posix/file_calls.h"
#include "platform/line/posix/line_calls.h"

namespace {

SeamFault Fault;        // the fault installed
bool Armed = false;     // whether the fault strikes; cleared, its calls only pass through
int Calls = 0;          // the calls of the fault's kind counted so far
int Struck = 0;         // the calls that the fault struck
std::set<int> Watched;  // FileWrite: descriptors open on a file whose path holds PathPart

// The tables as the fault found them: its calls go on to these entries, so that a replacement
// a test made before, or another fault, still stands between the fault and the system.
LineSystemCalls LineUnder{};
FileSystemCalls FilesUnder{};

// Counts a call; whether the fault strikes it.
bool Strikes() {
  if (!Armed) return false;
  ++Calls;
  bool strikes = Fault.Repeats ? Calls >= Fault.Nth : Calls == Fault.Nth;
  if (strikes) ++Struck;
  return strikes;
}

// A write that the fault may strike: an error, or only half of the bytes offered.
template <typename Under>
ssize_t FaultyWrite(size_t size, Under under) {
  if (!Strikes()) return under(size);
  if (Fault.Error == 0) return under(std::max<size_t>(1, size / 2));
  errno = Fault.Error;
  return -1;
}

bool InPath(const char* path) {
  return Armed && std::string(path).find(Fault.PathPart) != std::string::npos;
}

ssize_t LineWrite(int descriptor, const void* buffer, size_t size) {
  return FaultyWrite(size, [&](size_t n) { return LineUnder.Write(descriptor, buffer, n); });
}
ssize_t LineSend(int descriptor, const void* buffer, size_t size, int flags) {
  return FaultyWrite(size, [&](size_t n) { return LineUnder.Send(descriptor, buffer, n, flags); });
}
ssize_t LineRead(int descriptor, void* buffer, size_t size) {
  return FaultyWrite(size, [&](size_t n) { return LineUnder.Read(descriptor, buffer, n); });
}
ssize_t LineReceive(int descriptor, void* buffer, size_t size, int flags) {
  return FaultyWrite(size,
                     [&](size_t n) { return LineUnder.Receive(descriptor, buffer, n, flags); });
}

int FileOpen(const char* path, int flags, mode_t mode) {
  int descriptor = FilesUnder.Open(path, flags, mode);
  if (descriptor >= 0) {
    if (InPath(path)) {
      Watched.insert(descriptor);
    } else {
      Watched.erase(descriptor);
    }
  }
  return descriptor;
}
ssize_t FileWrite(int descriptor, const void* buffer, size_t size) {
  if (!Watched.count(descriptor)) return FilesUnder.Write(descriptor, buffer, size);
  return FaultyWrite(size, [&](size_t n) { return FilesUnder.Write(descriptor, buffer, n); });
}
int FileOpenThatFails(const char* path, int flags, mode_t mode) {
  if (InPath(path) && Strikes()) {
    errno = Fault.Error;
    return -1;
  }
  return FilesUnder.Open(path, flags, mode);
}
int FileClose(int descriptor) {
  Watched.erase(descriptor);
  return FilesUnder.Close(descriptor);
}

// An entry back as the fault found it, unless a replacement was stacked over the fault's own
// since: that one stays, and goes on through the fault's own, which now passes calls through.
template <typename Call>
void PutBack(Call& entry, Call faults, Call found) {
  if (entry == faults) entry = found;
}

}  // namespace

void InjectSeamFault(const SeamFault& fault) {
  ClearSeamFaults();
  LineUnder = LineSystem;
  FilesUnder = FileSystem;
  Fault = fault;
  Armed = true;
  switch (fault.Target) {
    case SeamTarget::LineWrite:
      LineSystem.Write = LineWrite;
      LineSystem.Send = LineSend;
      break;
    case SeamTarget::LineRead:
      LineSystem.Read = LineRead;
      LineSystem.Receive = LineReceive;
      break;
    case SeamTarget::FileWrite:
      FileSystem.Open = FileOpen;
      FileSystem.Write = FileWrite;
      FileSystem.Close = FileClose;
      break;
    case SeamTarget::FileOpen:
      FileSystem.Open = FileOpenThatFails;
      break;
  }
}

void ClearSeamFaults() {
  PutBack(LineSystem.Write, LineWrite, LineUnder.Write);
  PutBack(LineSystem.Send, LineSend, LineUnder.Send);
  PutBack(LineSystem.Read, LineRead, LineUnder.Read);
  PutBack(LineSystem.Receive, LineReceive, LineUnder.Receive);
  PutBack(FileSystem.Open, FileOpen, FilesUnder.Open);
  PutBack(FileSystem.Open, FileOpenThatFails, FilesUnder.Open);
  PutBack(FileSystem.Write, FileWrite, FilesUnder.Write);
  PutBack(FileSystem.Close, FileClose, FilesUnder.Close);
  Fault = SeamFault{};
  Armed = false;
  Calls = 0;
  Struck = 0;
  Watched.clear();
}

int SeamFaultsStruck() {
  return Struck;
}

bool ParseSeamFault(const std::string& text, SeamFault& fault) {
  std::vector<std::string> fields;
  std::stringstream stream(text);
  for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
  if (fields.size() < 3 || fields.size() > 4) return false;
  fault = SeamFault{};
  if (fields[0] == "line") {
    fault.Target = SeamTarget::LineWrite;
  } else if (fields[0] == "line-read") {
    fault.Target = SeamTarget::LineRead;
  } else if (fields[0].rfind("file:", 0) == 0) {
    fault.Target = SeamTarget::FileWrite;
    fault.PathPart = fields[0].substr(5);
  } else if (fields[0].rfind("file-open:", 0) == 0) {
    fault.Target = SeamTarget::FileOpen;
    fault.PathPart = fields[0].substr(10);
  } else {
    return false;
  }
  fault.Nth = std::atoi(fields[1].c_str());
  const std::pair<const char*, int> errors[] = {
      {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EINTR", EINTR}, {"EPIPE", EPIPE},
      {"EMFILE", EMFILE}, {"EACCES", EACCES}, {"short", 0}};
  auto kind = std::find_if(std::begin(errors), std::end(errors),
                           [&](const auto& e) { return fields[2] == e.first; });
  if (kind == std::end(errors) || fault.Nth < 1) return false;
  fault.Error = kind->second;
  // An open cannot fail half-way.
  if (fault.Target == SeamTarget::FileOpen && fault.Error == 0) return false;
  fault.Repeats = fields.size() == 4 && fields[3] == "every";
  return fields.size() == 3 || fault.Repeats;
}

namespace {

std::size_t LargestWrite = 0;
decltype(FileSystemCalls::Write) WriteWatched = nullptr;

ssize_t MeasuredWrite(int descriptor, const void* buffer, size_t size) {
  LargestWrite = std::max(LargestWrite, size);
  return WriteWatched(descriptor, buffer, size);
}

}  // namespace

void WatchFileWriteSizes() {
  LargestWrite = 0;
  WriteWatched = FileSystem.Write;
  FileSystem.Write = MeasuredWrite;
}

std::size_t LargestFileWrite() {
  return LargestWrite;
}
