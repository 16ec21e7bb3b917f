// The files' portable part: a DOS path made openable where names are case-sensitive, the
// names of the new files that replacements make, and the slices of a wait for a lock.
#include "platform/files/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/seam/platform.h"

namespace {

char FoldCase(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                              : character;
}

bool SameNameIgnoringCase(std::string_view left, std::string_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [](char a, char b) { return FoldCase(a) == FoldCase(b); });
}

// Paths are UTF-8 on every system: on Linux the bytes as they are, on Windows the names that
// the system's wide strings spell.
std::filesystem::path PathOf(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string TextOf(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool EntryExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(PathOf(path), error));
}

// The entry of folder whose name equals name but for letter case, the first in name order, or
// nothing when the folder has none or cannot be listed.
std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view name) {
  std::error_code error;
  std::filesystem::directory_iterator entries(PathOf(folder), error);
  if (error) return std::nullopt;
  std::optional<std::string> found;
  // Stepping with an error code: a folder that fails half-way gives what was seen, not a throw.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string candidate = TextOf(entries->path().filename());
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

bool IsNewFileNameOf(std::string_view name, std::string_view base) {
  constexpr std::size_t Suffix = 9;
  if (name.size() != base.size() + Suffix || name.substr(0, base.size()) != base ||
      name[base.size()] != '.')
    return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(base.size()) + 1, name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

int WaitForLockInSlices(const std::function<int(unsigned sliceMs)>& trySlice,
                        std::int64_t (*nowMs)(), const LockWaitWatch& watch) {
  int result = trySlice(0);
  if (result != EAGAIN) return result;
  const std::int64_t start = nowMs();
  auto waited = [&] {
    return static_cast<unsigned>(std::clamp<std::int64_t>(nowMs() - start, 0, LockWaitLimitMs));
  };
  for (bool first = true;; first = false) {
    // A pending signal ends the program here, and the serial lines are serviced, so that the
    // watch sees a hang-up.
    Delay(1);
    if (watch) watch(first ? 0 : waited());
    unsigned sofar = waited();
    if (sofar >= LockWaitLimitMs) return ETIMEDOUT;
    result = trySlice(std::min(LockWaitSliceMs, LockWaitLimitMs - sofar));
    if (result != EAGAIN) return result;
  }
}
