// The code page 437 table: every byte to UTF-8 and back, the characters the screens are drawn
// with, the reverse lookup of typed characters, the compile-time literal suffix, and outside
// text made harmless.
#include "platform/text/cp437.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/hostile_names.h"

namespace {

// Decodes a text that must hold exactly one UTF-8 character of at most three bytes.
std::optional<char32_t> DecodeSingleCharacter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
  if (length == 0 || text.size() != length) return std::nullopt;
  char32_t codePoint = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
  for (std::size_t i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // The shortest form only: an overlong encoding would hide a control character.
  if ((length == 2 && codePoint < 0x80) || (length == 3 && codePoint < 0x800)) return std::nullopt;
  return codePoint;
}

TEST(Cp437Test, EveryByteRoundTripsThroughUtf8) {
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    std::string_view glyph = Cp437CharacterAsUtf8(static_cast<std::uint8_t>(byte));
    std::optional<char32_t> codePoint = DecodeSingleCharacter(glyph);
    ASSERT_TRUE(codePoint.has_value());
    EXPECT_EQ(*codePoint, Cp437ToUnicode[static_cast<std::size_t>(byte)]);
    EXPECT_EQ(UnicodeToCp437(*codePoint), byte);
  }
}

TEST(Cp437Test, NulIsShownAsABlankAndStaysNulInTheTable) {
  EXPECT_EQ(Cp437CharacterAsUtf8(0), " ");
  EXPECT_EQ(Cp437ToUnicode[0], U'\0');
  EXPECT_EQ(Cp437TextToUtf8(std::string_view("A\0B", 3)), "A B");
}

// Control bytes must reach the sysop's terminal as the PC's glyphs, never as controls that
// would move its cursor or ring its bell.
TEST(Cp437Test, NoByteBecomesATerminalControl) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    std::string_view glyph = Cp437CharacterAsUtf8(static_cast<std::uint8_t>(byte));
    ASSERT_FALSE(glyph.empty());
    auto lead = static_cast<unsigned char>(glyph[0]);
    EXPECT_FALSE(lead < 0x20 || lead == 0x7F) << "lead byte " << static_cast<int>(lead);
    EXPECT_FALSE(lead == 0xC2 && glyph.size() == 2 && static_cast<unsigned char>(glyph[1]) < 0xA0)
        << "C1 control";
  }
}

TEST(Cp437Test, KnownCharacters) {
  const std::pair<std::uint8_t, std::string_view> cases[] = {
      {0x41, "A"}, {0x20, " "},      {0x01, "☺"}, {0x03, "♥"}, {0x07, "•"}, {0x0A, "◙"},
      {0x1B, "←"}, {0x7F, "⌂"},      {0x80, "Ç"}, {0x9E, "₧"}, {0xB0, "░"}, {0xB1, "▒"},
      {0xB2, "▓"}, {0xB3, "│"},      {0xC4, "─"}, {0xCD, "═"}, {0xDA, "┌"}, {0xDB, "█"},
      {0xDC, "▄"}, {0xDF, "▀"},      {0xE1, "ß"}, {0xE6, "µ"}, {0xF9, "∙"}, {0xFA, "·"},
      {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& [byte, utf8] : cases) {
    SCOPED_TRACE(static_cast<int>(byte));
    EXPECT_EQ(Cp437CharacterAsUtf8(byte), utf8);
  }
}

TEST(Cp437Test, TextConvertsCharacterByCharacter) {
  EXPECT_EQ(Cp437TextToUtf8("\xDA\xC4\xC4\xBF Keno \xB3\xDB\xDF\x01"), "┌──┐ Keno │█▀☺");
  EXPECT_EQ(Cp437TextToUtf8(""), "");
}

TEST(Cp437Test, ReverseLookupOfTypedCharacters) {
  const std::pair<char32_t, int> cases[] = {
      // ASCII, control codes included, is itself.
      {U'\0', 0x00},
      {U'\a', 0x07},
      {U'\r', 0x0D},
      {U'\x1b', 0x1B},
      {U'A', 0x41},
      {U'~', 0x7E},
      {U'\x7f', 0x7F},
      // The glyphs of the control range and the upper half.
      {U'☺', 0x01},
      {U'¶', 0x14},
      {U'§', 0x15},
      {U'⌂', 0x7F},
      {U'Ç', 0x80},
      {U'é', 0x82},
      {U'│', 0xB3},
      {U'═', 0xCD},
      {U'█', 0xDB},
      {U'\u00A0', 0xFF},
      // Characters the PC does not have.
      {U'\u0080', -1},
      {U'À', -1},
      {U'€', -1},
      {U'\uFFFD', -1},
      {U'\U0001F600', -1},
      {U'\U0010FFFF', -1},
      {static_cast<char32_t>(0xFFFFFFFF), -1},
  };
  for (const auto& [codePoint, byte] : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(codePoint));
    EXPECT_EQ(UnicodeToCp437(codePoint), byte);
  }
}

// The suffix is evaluated by the compiler: these hold before the program ever runs.
static_assert("┌─┐"_cp437 == "\xDA\xC4\xBF");
static_assert("Keno"_cp437 == "Keno");
static_assert(""_cp437.empty());

TEST(Cp437Test, LiteralSuffixGivesThePcBytes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"│  ───════ "_cp437, "\xB3  \xC4\xC4\xC4\xCD\xCD\xCD\xCD "},
      {"░▒▓█▀▄"_cp437, "\xB0\xB1\xB2\xDB\xDF\xDC"},
      {"Çü½ß"_cp437, "\x80\x81\xAB\xE1"},
      {"☺⌂\u00A0"_cp437, "\x01\x7F\xFF"},
      {"a\0b"_cp437, std::string_view("a\0b", 3)},
  };
  for (const auto& [converted, expected] : cases) {
    EXPECT_EQ(converted, expected);
  }
}

// The literal converter and the run-time conversions rest on one table, so a literal of a
// character's UTF-8 form gives back the byte that the table holds for it.
TEST(Cp437Test, LiteralAndRuntimeAgree) {
  constexpr std::string_view box = "┌┬┐├┼┤└┴┘╔╦╗╠╬╣╚╩╝"_cp437;
  EXPECT_EQ(Cp437TextToUtf8(box), "┌┬┐├┼┤└┴┘╔╦╗╠╬╣╚╩╝");
}

TEST(Cp437Test, OutsideTextShowsEveryControlCharacterAsAQuestionMark) {
  for (const HostileName& name : HostileNames) {
    SCOPED_TRACE(std::string(name.Given));
    EXPECT_EQ(HarmlessText(name.Given), name.Shown);
    EXPECT_EQ(HarmlessText(name.Shown), name.Shown);
  }
  // A lone C2 at the end, and one before a byte that is no C1 control, are letters.
  EXPECT_EQ(HarmlessText("\xc2"), "\xc2");
  EXPECT_EQ(HarmlessText("\xc2\xc2\x80"), "\xc2?");
}

}  // namespace
