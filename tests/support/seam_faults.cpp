// The fault injector over the system-call tables of the line and the files.
#include "tests/support/seam_faults.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/posix/file_calls.h"
#include "platform/line/posix/line_calls.h"

namespace {

SeamFault Fault;        // the fault installed
int Calls = 0;          // the calls of the fault's kind counted so far
int Struck = 0;         // the calls that the fault struck
std::set<int> Watched;  // FileWrite: descriptors open on a file whose path holds PathPart

// Counts a call; whether the fault strikes it.
bool Strikes() {
  ++Calls;
  bool strikes = Fault.Repeats ? Calls >= Fault.Nth : Calls == Fault.Nth;
  if (strikes) ++Struck;
  return strikes;
}

// A write that the fault may strike: an error, or only half of the bytes offered.
template <typename Real>
ssize_t FaultyWrite(size_t size, Real real) {
  if (!Strikes()) return real(size);
  if (Fault.Error == 0) return real(std::max<size_t>(1, size / 2));
  errno = Fault.Error;
  return -1;
}

ssize_t LineWrite(int descriptor, const void* buffer, size_t size) {
  return FaultyWrite(size, [&](size_t n) { return write(descriptor, buffer, n); });
}
ssize_t LineSend(int descriptor, const void* buffer, size_t size, int flags) {
  return FaultyWrite(size, [&](size_t n) { return send(descriptor, buffer, n, flags); });
}
ssize_t LineRead(int descriptor, void* buffer, size_t size) {
  return FaultyWrite(size, [&](size_t n) { return read(descriptor, buffer, n); });
}
ssize_t LineReceive(int descriptor, void* buffer, size_t size, int flags) {
  return FaultyWrite(size, [&](size_t n) { return recv(descriptor, buffer, n, flags); });
}

int FileOpen(const char* path, int flags, mode_t mode) {
  int descriptor = open(path, flags, mode);
  if (descriptor >= 0) {
    if (std::string(path).find(Fault.PathPart) != std::string::npos) {
      Watched.insert(descriptor);
    } else {
      Watched.erase(descriptor);
    }
  }
  return descriptor;
}
ssize_t FileWrite(int descriptor, const void* buffer, size_t size) {
  if (!Watched.count(descriptor)) return write(descriptor, buffer, size);
  return FaultyWrite(size, [&](size_t n) { return write(descriptor, buffer, n); });
}
int FileOpenThatFails(const char* path, int flags, mode_t mode) {
  if (std::string(path).find(Fault.PathPart) != std::string::npos && Strikes()) {
    errno = Fault.Error;
    return -1;
  }
  return open(path, flags, mode);
}
int FileClose(int descriptor) {
  Watched.erase(descriptor);
  return close(descriptor);
}

}  // namespace

void InjectSeamFault(const SeamFault& fault) {
  ClearSeamFaults();
  Fault = fault;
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
  RestoreLineSystem();
  RestoreFileSystem();
  Fault = SeamFault{};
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
