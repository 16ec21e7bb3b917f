// Files as the door meets them: DOS paths made openable on Linux, whole-file reads of regular
// files, and the line, character and number rules of the door's texts.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// No drop file or configuration file comes near this; the cap keeps a huge or endless file
// from taking the memory of the door.
constexpr std::size_t MaxFileBytes = 1024 * 1024;

constexpr char CtrlZ = '\x1a';

char FoldCase(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                              : character;
}

bool SameNameIgnoringCase(std::string_view left, std::string_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [](char a, char b) { return FoldCase(a) == FoldCase(b); });
}

bool EntryExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The entry of folder whose name equals name but for letter case, the first in name order, or
// nothing when the folder has none or cannot be listed.
std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view name) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::optional<std::string> found;
  // Stepping with an error code: a folder that fails half-way gives what was seen, not a throw.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string candidate = entries->path().filename().string();
    if (SameNameIgnoringCase(candidate, name) && (!found || candidate < *found)) found = candidate;
  }
  return found;
}

}  // namespace

std::string ResolveDosPath(std::string_view path) {
  std::string slashed(path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');

  std::string resolved;
  // Once a component is found in no letter case, nothing below it can exist.
  bool lost = false;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    std::size_t end = slashed.find('/', start);
    std::string name = slashed.substr(start, end == std::string::npos ? end : end - start);
    bool plainName = !name.empty() && name != "." && name != "..";
    if (plainName && !lost) {
      std::string folder = first ? "." : resolved.empty() ? "/" : resolved;
      std::string candidate = first ? name : resolved + "/" + name;
      if (!EntryExists(candidate)) {
        std::optional<std::string> match = FindIgnoringCase(folder, name);
        if (match)
          name = *match;
        else
          lost = true;
      }
    }
    if (!first) resolved += '/';
    resolved += name;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return resolved;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; it is refused below.
  int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    int reason = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    close(descriptor);
    errno = reason;
    return std::nullopt;
  }
  std::string content;
  char buffer[16384];
  while (content.size() < MaxFileBytes) {
    std::size_t wanted = std::min(sizeof buffer, MaxFileBytes - content.size());
    ssize_t got = read(descriptor, buffer, wanted);
    if (got < 0 && errno == EINTR) continue;
    // A read error counts as the end of the file: what was read so far is the content.
    if (got <= 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  close(descriptor);
  return content;
}

int ReplaceFile(const std::string& path, std::string_view content) {
  std::string fresh;
  int descriptor = -1;
  for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
    fresh = path + ".new" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    descriptor = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) return errno;
  }
  if (descriptor < 0) return errno;
  bool written = true;
  while (written && !content.empty()) {
    ssize_t count = write(descriptor, content.data(), content.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0) errno = EIO;
      written = false;
    } else {
      content.remove_prefix(static_cast<std::size_t>(count));
    }
  }
  int error = written && fsync(descriptor) == 0 ? 0 : errno;
  // A close can be the first to report a failed write on a network file system.
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && rename(fresh.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) unlink(fresh.c_str());
  return error;
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  // Whether characters stand after the last line end: a last line without an end counts.
  bool lineOpen = false;
  for (std::size_t i = 0; i < text.size() && text[i] != CtrlZ; ++i) {
    char character = text[i];
    if (character == '\r' || character == '\n') {
      lines.push_back(line);
      line.clear();
      lineOpen = false;
      if (character == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    if (line.size() < MaxTextLength) line += character;
    lineOpen = true;
  }
  if (lineOpen) lines.push_back(line);
  return lines;
}

std::string LineAt(const std::vector<std::string>& lines, std::size_t n) {
  return n >= 1 && n <= lines.size() ? lines[n - 1] : std::string();
}

std::string CharactersOf(std::string_view text, std::size_t first, std::size_t last) {
  if (first < 1 || first > text.size() || last < first) return {};
  return std::string(text.substr(first - 1, last - first + 1));
}

long long NumberOf(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return 0;
  // The magnitude is gathered unsigned and held at the limit of its sign, so that no run of
  // digits can overflow.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
  unsigned long long magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    unsigned digit = static_cast<unsigned>(text[i] - '0');
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  if (!negative) return static_cast<long long>(magnitude);
  return magnitude == limit ? LLONG_MIN : -static_cast<long long>(magnitude);
}
