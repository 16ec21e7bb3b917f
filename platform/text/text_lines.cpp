#include "platform/text/text_lines.h"

#include <climits>

namespace {

// A Ctrl-Z ends a text file, as DOS editors wrote it.
constexpr char CtrlZ = '\x1a';

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view text, std::size_t kept) {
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
    if (line.size() < kept) line += character;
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
