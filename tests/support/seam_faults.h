// Faults injected through the platform seam: the Nth write (or read) that the line backends or
// the file operations make fails with an error number, or writes only part of its bytes, or
// the Nth open of a file fails (no descriptor left, no permission), by wrapping
// entries of the system-call tables (platform/line/posix/line_calls.h,
// platform/files/posix/file_calls.h).
#pragma once

#include <cstddef>
#include <string>

enum class SeamTarget {
  LineWrite,  // write and send of the line backends
  LineRead,   // read and recv of the line backends
  FileWrite,  // write of the file operations, to a file whose path holds PathPart
  FileOpen,   // open of the file operations, of a path that holds PathPart
};

struct SeamFault {
  SeamTarget Target = SeamTarget::LineWrite;
  int Nth = 1;           // the call that fails first, counted from 1
  int Error = 0;         // its error number; 0: a short write (half the bytes, at least one)
  bool Repeats = false;  // every call from the Nth on fails the same way, not only the Nth
  std::string PathPart;  // FileWrite, FileOpen: only files whose path contains this count
};

// Installs the fault over the entries it finds (the real calls, or a test's own replacements,
// which the fault's calls go on to); the calls are counted from now on. A fault installed
// before is cleared first.
void InjectSeamFault(const SeamFault& fault);
// The entries the fault replaced back as it found them. A replacement that a test stacked over
// the fault's own since stays, and reaches the calls below through it untouched.
void ClearSeamFaults();
// How many calls the fault struck so far.
int SeamFaultsStruck();

// A fault written as the end-to-end harness takes it: TARGET,N,KIND[,every], where TARGET is
// line, line-read, file:PATHPART or file-open:PATHPART and KIND an error name (EIO, ENOSPC,
// EINTR, EPIPE, EMFILE, EACCES) or "short". False when the text is not one.
bool ParseSeamFault(const std::string& text, SeamFault& fault);

// The writes of the file operations watched from now on (until RestoreFileSystem puts the
// table back): the most bytes that one write handed the system, which is as much of the
// content as the writer held at once.
void WatchFileWriteSizes();
std::size_t LargestFileWrite();
