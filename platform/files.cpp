// PLACEHOLDER
#include "platform/files.h"
std::string ResolveDosPath(std::string_view path) {
  return std::string(path);
}
std::optional<std::string> ReadWholeFile(const std::string&) {
  return std::nullopt;
}
std::vector<std::string> SplitTextLines(std::string_view) {
  return {};
}
std::string LineAt(const std::vector<std::string>& lines, std::size_t n) {
  return n >= 1 && n <= lines.size() ? lines[n - 1] : std::string();
}
std::string CharactersOf(std::string_view text, std::size_t first, std::size_t last) {
  if (first < 1 || first > text.size() || last < first)
    return {};
  return std::string(text.substr(first - 1, last - first + 1));
}
long long NumberOf(std::string_view) {
  return 0;
}
