// The run-time conversions of code page 437: each byte's UTF-8 form for the sysop's terminal,
// and the reverse lookup that turns the sysop's typed characters into the PC's bytes. Both
// tables are derived from Cp437ToUnicode at compile time.
#include "platform/text/cp437.h"

#include <algorithm>

namespace {

struct Utf8Glyph {
  char Bytes[4] = {};
  std::size_t Size = 0;
};

constexpr Utf8Glyph EncodeUtf8(char32_t codePoint) {
  Utf8Glyph glyph;
  auto put = [&glyph](char32_t bits) { glyph.Bytes[glyph.Size++] = static_cast<char>(bits); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
  return glyph;
}

constexpr std::array<Utf8Glyph, 256> MakeGlyphs() {
  std::array<Utf8Glyph, 256> glyphs;
  for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = EncodeUtf8(Cp437ToUnicode[i]);
  // A NUL would reach the terminal as nothing at all; the PC shows the cell blank.
  glyphs[0] = EncodeUtf8(U' ');
  return glyphs;
}

constexpr std::array<Utf8Glyph, 256> Glyphs = MakeGlyphs();

struct ReverseEntry {
  char32_t CodePoint;
  std::uint8_t Byte;
};

// Bytes whose glyph lies outside ASCII: the control glyphs of 01-1F, the house of 7F and the
// upper half.
constexpr std::size_t NonAsciiCount = 31 + 1 + 128;

// Sorted by code point, so that a key's lookup is a binary search rather than a scan.
constexpr std::array<ReverseEntry, NonAsciiCount> MakeReverse() {
  std::array<ReverseEntry, NonAsciiCount> entries{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < Cp437ToUnicode.size(); ++i) {
    if (Cp437ToUnicode[i] >= 0x80)
      entries[count++] = {Cp437ToUnicode[i], static_cast<std::uint8_t>(i)};
  }
  std::sort(entries.begin(), entries.end(),
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.CodePoint < b.CodePoint; });
  return entries;
}

constexpr std::array<ReverseEntry, NonAsciiCount> Reverse = MakeReverse();

constexpr bool ReverseIsComplete() {
  std::size_t count = 0;
  for (char32_t codePoint : Cp437ToUnicode) count += codePoint >= 0x80 ? 1 : 0;
  for (std::size_t i = 1; i < Reverse.size(); ++i) {
    if (Reverse[i - 1].CodePoint >= Reverse[i].CodePoint) return false;
  }
  return count == NonAsciiCount;
}
static_assert(ReverseIsComplete(), "every non-ASCII glyph must appear once in the reverse table");

}  // namespace

std::string_view Cp437CharacterAsUtf8(std::uint8_t character) {
  const Utf8Glyph& glyph = Glyphs[character];
  return std::string_view(glyph.Bytes, glyph.Size);
}

std::string Cp437TextToUtf8(std::string_view cp437Text) {
  std::string text;
  text.reserve(cp437Text.size());
  for (char character : cp437Text) {
    text += Cp437CharacterAsUtf8(static_cast<std::uint8_t>(character));
  }
  return text;
}

std::string HarmlessText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte == 0xC2 && at + 1 < text.size() &&
        (static_cast<std::uint8_t>(text[at + 1]) & 0xE0) == 0x80) {
      shown += '?';
      ++at;
    } else {
      shown += byte < 0x20 || byte == 0x7F ? '?' : text[at];
    }
  }
  return shown;
}

int UnicodeToCp437(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  auto found = std::lower_bound(
      Reverse.begin(), Reverse.end(), codePoint,
      [](const ReverseEntry& entry, char32_t wanted) { return entry.CodePoint < wanted; });
  if (found == Reverse.end() || found->CodePoint != codePoint) return -1;
  return found->Byte;
}
