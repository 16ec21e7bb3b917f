// The key decoder: bytes of an xterm-like terminal in, PC keys out.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Keys = std::vector<int>;

// Empties the decoder, so a test can call it again later and see just the keys of what it fed
// since. ReadKey is called only while a key waits, and an extended key takes two calls, one for
// the 0 and one for the scan code.
Keys ReadAll(KeyDecoder& decoder) {
  Keys keys;
  while (decoder.KeyWaiting()) keys.push_back(decoder.ReadKey());
  return keys;
}

// The keys of bytes typed in one go, followed by a pause.
Keys Decode(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  // Without the pause, bytes that could still begin a sequence would stay undecided: "\x1b"
  // becomes 27 and "\x1bO" becomes Alt+O, {0, 24}, only here.
  decoder.Timeout();
  return ReadAll(decoder);
}

struct KeyCase {
  const char* Name;
  // A std::string rather than a C string, because some cases hold a NUL byte, which needs an
  // explicit length: std::string("\x1b[1\0", 4) keeps its last byte.
  std::string Bytes;
  Keys Expected;
};

void PrintTo(const KeyCase& keyCase, std::ostream* out) {
  *out << keyCase.Name;
}

// Two suites share this fixture, Keys and Hostile, so a change to its test applies to both tables.
class KeyDecoderTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderTable, GivesThePcKeys) {
  EXPECT_EQ(Decode(GetParam().Bytes), GetParam().Expected);
}

// An unknown sequence is swallowed up to and including its final byte, and no further: "\x1b[99~z"
// still gives the z. A control character inside a sequence drops what came before but counts
// itself, so "\x1b[1\r" gives 13. Likewise a broken UTF-8 character is dropped without the letter
// that broke it: \xc3 followed by a gives a.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTable,
    testing::Values(
        KeyCase{"Letters", "aZ7 ", {'a', 'Z', '7', ' '}},
        KeyCase{"EnterIsCarriageReturn", "\r", {13}}, KeyCase{"DeleteIsBackspace", "\x7f", {8}},
        KeyCase{"BackspaceIsBackspace", "\b", {8}}, KeyCase{"CtrlCIsAKey", "\x03", {3}},
        KeyCase{"CtrlSpaceIsExtended", std::string(1, '\0'), {0, 3}},
        KeyCase{"LoneEscape", "\x1b", {27}}, KeyCase{"TwoEscapes", "\x1b\x1b", {27, 27}},
        KeyCase{"EscapeThenEnter", "\x1b\r", {27, 13}},
        KeyCase{"AltC",
                "\x1b"
                "c",
                {0, 46}},
        KeyCase{"AltShiftC",
                "\x1b"
                "C",
                {0, 46}},
        KeyCase{"AltX", "\x1bx", {0, 45}}, KeyCase{"AltQ", "\x1bq", {0, 16}},
        KeyCase{"AltM", "\x1bm", {0, 50}},
        KeyCase{"AltOneAndZero",
                "\x1b"
                "1\x1b"
                "0",
                {0, 120, 0, 129}},
        KeyCase{"AltO", "\x1bO", {0, 24}}, KeyCase{"AltBackspace", "\x1b\x7f", {0, 14}},
        KeyCase{"ArrowsCsi", "\x1b[A\x1b[B\x1b[D\x1b[C", {0, 72, 0, 80, 0, 75, 0, 77}},
        KeyCase{"ArrowsSs3", "\x1bOA\x1bOB\x1bOD\x1bOC", {0, 72, 0, 80, 0, 75, 0, 77}},
        KeyCase{"CtrlUpIsUp", "\x1b[1;5A", {0, 72}},
        KeyCase{"HomeAndEnd",
                "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~",
                {0, 71, 0, 79, 0, 71, 0, 79, 0, 71, 0, 79}},
        KeyCase{"EditingKeys", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {0, 73, 0, 81, 0, 82, 0, 83}},
        KeyCase{"F1ToF4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
        KeyCase{"F1AsVt220", "\x1b[11~", {0, 59}},
        KeyCase{"F5ToF10",
                "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                {0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
        KeyCase{"LinuxConsoleF1AndF5", "\x1b[[A\x1b[[E", {0, 59, 0, 63}},
        KeyCase{"UnknownTildeKeySwallowed", "\x1b[99~z", {'z'}},
        KeyCase{"TerminalReplySwallowed", "\x1b[?1;2cq", {'q'}},
        KeyCase{"LongSequenceSwallowed", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12A!", {'!'}},
        KeyCase{"AltPunctuationSwallowed", "\x1b!k", {'k'}},
        KeyCase{"ControlBreaksASequence", "\x1b[1\r", {13}},
        KeyCase{"Utf8WithCp437Byte", "\xc3\xa9\xe2\x94\x80", {0x82, 0xC4}},
        KeyCase{"Utf8WithoutCp437ByteDropped",
                "\xe2\x82\xac"
                "a",
                {'a'}},
        KeyCase{"BrokenUtf8Dropped",
                "\xc3"
                "a\xff\x80"
                "b",
                {'a', 'b'}},
        KeyCase{"OverlongUtf8Dropped",
                "\xc0\xaf\xe0\x80\xaf"
                "c",
                {'c'}}),
    [](const testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.Name); });

// Sequences no keyboard sends, as a hostile caller's terminal could: none may give a key it
// does not stand for, and the decoder takes the next key as usual.
INSTANTIATE_TEST_SUITE_P(
    Hostile, KeyDecoderTable,
    testing::Values(KeyCase{"HugeTildeNumber", "\x1b[99999999999~z", {'z'}},
                    KeyCase{"NumberThatWouldWrapToDelete", "\x1b[4294967299~z", {'z'}},
                    KeyCase{"NumberJustOverTheBound", "\x1b[10003~z", {'z'}},
                    KeyCase{"NumberAtTheBoundIsNoKey", "\x1b[9999~z", {'z'}},
                    KeyCase{"LeadingZerosStillAKey", "\x1b[0003~", {0, 83}},
                    KeyCase{"HugeModifier", "\x1b[1;99999999999Az", {'z'}},
                    KeyCase{"HugeFirstNumberOfACursorKey", "\x1b[4294967368;5Az", {'z'}},
                    KeyCase{"OnlySemicolons", "\x1b[;;;~z", {'z'}},
                    KeyCase{"EscapeInsideASequenceStartsAnew", "\x1b[12\x1b[A", {0, 72}},
                    KeyCase{"NulInsideASequence", std::string("\x1b[1\0", 4), {0, 3}},
                    KeyCase{"EightBitCsiDropped",
                            "\x9b"
                            "3~z",
                            {'3', '~', 'z'}}),
    [](const testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.Name); });

// The number must stay bounded across calls to Feed, not just within one: five reads of "99" add
// up to 9999999999, more than 32 bits hold. The ~ ends the sequence, so q comes through without a
// pause.
TEST(KeyDecoder, AHugeNumberSplitAcrossReadsIsNoKey) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[");
  for (int i = 0; i < 5; ++i) decoder.Feed("99");
  decoder.Feed("~q");
  EXPECT_EQ(ReadAll(decoder), (Keys{'q'}));
}

TEST(KeyDecoder, LoneEscapeWaitsForThePause) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.KeyWaiting());
  // AwaitingMore is how a caller learns that a pause would matter: it is true while an undecided
  // ESC is held, although KeyWaiting is false.
  EXPECT_TRUE(decoder.AwaitingMore());
  decoder.Timeout();
  EXPECT_FALSE(decoder.AwaitingMore());
  EXPECT_EQ(ReadAll(decoder), (Keys{27}));
}

// The pause settles the ESC as a key of its own, so the c that follows is plain. Fed without a
// pause between them, the same two bytes would be Alt+C, {0, 46}.
TEST(KeyDecoder, EscapeAndALetterAfterThePauseAreTwoKeys) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  decoder.Timeout();
  decoder.Feed("c");
  EXPECT_EQ(ReadAll(decoder), (Keys{27, 'c'}));
}

TEST(KeyDecoder, SequencesResumeAcrossReads) {
  // Each string of Reads goes in by its own call to Feed, so the decoder has to carry its state
  // over every break, even one inside a number: "2" and then "1~" make 21, which is F10, {0, 68}.
  struct Split {
    std::vector<std::string> Reads;
    Keys Expected;
  };
  const Split splits[] = {
      {{"\x1b", "[", "A"}, {0, 72}},      {{"\x1b[", "2", "1~"}, {0, 68}},
      {{"\x1b", "x"}, {0, 45}},           {{"\x1bO", "P"}, {0, 59}},
      {{"\xe2", "\x94", "\x82"}, {0xB3}}, {{"x\x1b[", "Dy"}, {'x', 0, 75, 'y'}},
  };
  for (const Split& split : splits) {
    // A new decoder for each row keeps a half-read sequence of one from spilling into the next.
    KeyDecoder decoder;
    for (const std::string& read : split.Reads) decoder.Feed(read);
    // No Timeout is called here, so the last byte alone must have completed the key.
    EXPECT_FALSE(decoder.AwaitingMore());
    EXPECT_EQ(ReadAll(decoder), split.Expected) << testing::PrintToString(split.Reads);
  }
}

TEST(KeyDecoder, HalfASequenceAtThePauseIsDropped) {
  KeyDecoder decoder;
  // Had the sequence survived the pause, the 5 would be taken as its second number and no key
  // would come out.
  decoder.Feed("\x1b[1;");
  decoder.Timeout();
  decoder.Feed("5");
  EXPECT_EQ(ReadAll(decoder), (Keys{'5'}));

  // The rest of a character broken off by the pause is no character either.
  decoder.Feed("\xe2\x94");
  decoder.Timeout();
  // After \xe2\x94 without a pause, \x82 would complete the character that gives 0xB3; alone it is
  // a stray continuation byte and is dropped. The literal is split so that the 6 does not become
  // part of the hex escape.
  decoder.Feed(
      "\x82"
      "6");
  EXPECT_EQ(ReadAll(decoder), (Keys{'6'}));
}

}  // namespace
