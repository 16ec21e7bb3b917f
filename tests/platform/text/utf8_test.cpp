// The caller's line in UTF-8: a UTF-8 terminal shows what a code page 437 terminal shows, and
// the caller's UTF-8 keys arrive as the code page 437 bytes they stand for, whatever the reads'
// splits, with invalid UTF-8 and characters outside code page 437 dropped.
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/screen_model.h"
#include "tests/support/terminal_reader.h"

namespace {

bool IsLineControl(int byte) {
  return byte == 0x1B || byte == '\a' || byte == '\b' || byte == '\t' || byte == '\n' ||
         byte == '\r';
}

// Every character of code page 437 at its own cell, in colours that change as it goes, with
// the controls the door uses among them. NUL is left out: either terminal shows it blank, but
// the model keeps the byte in its cell.
std::string EveryCharacterScreen() {
  std::string text = "\x1b[2J";
  for (int byte = 1; byte < 256; ++byte) {
    if (IsLineControl(byte)) continue;
    int row = byte / 32 + 2;
    int column = byte % 32 * 2 + 5;
    text += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H\x1b[" +
            std::to_string(30 + byte % 8) + ";" + std::to_string(40 + byte / 32) + "m";
    text += static_cast<char>(byte);
  }
  text += "\x1b[0m\r\nEnd\tof\bF\a";
  return text;
}

TEST(Utf8Line, AUtf8TerminalShowsWhatACp437TerminalShows) {
  const std::string screen = EveryCharacterScreen();
  ScreenModel cp437Terminal;
  cp437Terminal.Feed(screen);
  TerminalReader utf8Terminal;
  utf8Terminal.Feed(EncodeLineUtf8(screen));

  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      ASSERT_EQ(utf8Terminal.Screen().Cell(column, row).Character,
                cp437Terminal.Cell(column, row).Character)
          << column << ";" << row;
      ASSERT_EQ(utf8Terminal.Screen().Cell(column, row).Attribute,
                cp437Terminal.Cell(column, row).Attribute)
          << column << ";" << row;
    }
  }
  EXPECT_EQ(utf8Terminal.Screen().CursorColumn(), cp437Terminal.CursorColumn());
  EXPECT_EQ(utf8Terminal.Screen().CursorRow(), cp437Terminal.CursorRow());
  EXPECT_EQ(utf8Terminal.Screen().BellCount(), 1);
}

TEST(Utf8Line, KeysComeBackAsTheBytesTheyWereSentAs) {
  std::string every;
  for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
  Utf8LineDecoder decoder;
  EXPECT_EQ(decoder.Decode(EncodeLineUtf8(every)), every);
}

struct DecodeCase {
  const char* Name;
  std::string Bytes;
  std::string Keys;
};

std::vector<DecodeCase> DecodeCases() {
  return {
      {"ASCII and controls", "s7\r\b\x1b[A", "s7\r\b\x1b[A"},
      {"two- and three-byte characters", "\xc3\xa9\xe2\x94\x80\xc2\xbd", "\x82\xc4\xab"},
      {"no place in code page 437",
       "\xe2\x82\xac"
       "a\xf0\x9f\x98\x80"
       "b",
       "ab"},
      {"a character broken off",
       "\xc3"
       "a\xe2\x94"
       "b",
       "ab"},
      {"stray continuation bytes",
       "\x80\xbf"
       "c",
       "c"},
      {"bytes that begin nothing",
       "\xc0\xc1\xf5\xfe\xff"
       "d",
       "d"},
      {"overlong forms",
       "\xc0\xaf\xe0\x80\xaf\xf0\x80\x80\xaf"
       "e",
       "e"},
      {"surrogates and beyond U+10FFFF",
       "\xed\xa0\x80\xf4\x90\x80\x80"
       "f",
       "f"},
      {"a NUL", std::string("\0g", 2), std::string("\0g", 2)},
  };
}

TEST(Utf8Line, DecodesTheCallersKeysAndDropsWhatIsNoCharacter) {
  for (const DecodeCase& c : DecodeCases()) {
    Utf8LineDecoder decoder;
    EXPECT_EQ(decoder.Decode(c.Bytes), c.Keys) << c.Name;
  }
}

TEST(Utf8Line, DecodesTheSameWhereverTheReadsSplit) {
  std::string stream;
  std::string keys;
  for (const DecodeCase& c : DecodeCases()) {
    stream += c.Bytes;
    keys += c.Keys;
  }
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    Utf8LineDecoder decoder;
    std::string got = decoder.Decode(stream.substr(0, cut));
    got += decoder.Decode(stream.substr(cut));
    EXPECT_EQ(got, keys) << "cut at " << cut;
  }
}

}  // namespace
