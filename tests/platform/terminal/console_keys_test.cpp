// Console key presses as PC keys: each press gives the keys that the terminal's key decoder
// gives for the bytes an xterm sends for the same press, so that the sysop's keys mean the same
// on Windows as on Linux.
#include "platform/terminal/console_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/pc/key_codes.h"
#include "platform/terminal/key_decoder.h"

namespace {

using Keys = std::vector<int>;

// One row drives two independent routes to the same answer: Press goes through AppendConsoleKeys
// and XtermBytes through KeyDecoder, and both results are compared with Expected. A wrong row
// therefore shows up even when the two routes agree with each other.
struct PressCase {
  const char* Name;
  ConsoleKeyPress Press;
  std::string XtermBytes;  // what a terminal sends for the same press
  // A plain key is one number; an extended key is two, a 0 and then its scan code. An empty list
  // means that the press gives no key at all.
  Keys Expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of PressCase.
void PrintTo(const PressCase& pressCase, std::ostream* out) {
  *out << pressCase.Name;
}

// Down, Repeat and the modifiers keep their defaults, which have to mean one press without
// modifiers for the table's expectations to hold.
ConsoleKeyPress Typed(std::uint8_t scan, char32_t character) {
  ConsoleKeyPress press;
  press.ScanCode = scan;
  press.Character = character;
  return press;
}

// Taking and returning the press by value lets the modifiers nest, as in
// WithShift(WithAlt(Typed(45, U'X'))).
ConsoleKeyPress WithAlt(ConsoleKeyPress press) {
  press.Alt = true;
  return press;
}

ConsoleKeyPress WithControl(ConsoleKeyPress press) {
  press.Control = true;
  return press;
}

ConsoleKeyPress WithShift(ConsoleKeyPress press) {
  press.Shift = true;
  return press;
}

// Alt with the digits counts in keyboard order, 1 to 9 and then 0, so Alt+0 is ScanAltDigitOne +
// 9. Some strings are split after \x1b because a hex escape takes in every hex digit that follows:
// "\x1bc" would be one escape, not ESC and c.
const PressCase PressCases[] = {
    {"Letter", Typed(30, U'a'), "a", {'a'}},
    {"Enter", Typed(28, U'\r'), "\r", {EnterKey}},
    {"Escape", Typed(1, 27), "\x1b", {EscapeKey}},
    {"CtrlC", WithControl(Typed(46, 3)), "\x03", {CtrlCKey}},
    {"AltC",
     WithAlt(Typed(46, U'c')),
     "\x1b"
     "c",
     {0, ScanAltC}},
    {"AltX",
     WithAlt(Typed(45, U'x')),
     "\x1b"
     "x",
     {0, ScanAltX}},
    {"AltShiftX",
     WithShift(WithAlt(Typed(45, U'X'))),
     "\x1b"
     "X",
     {0, ScanAltX}},
    {"AltOne",
     WithAlt(Typed(2, U'1')),
     "\x1b"
     "1",
     {0, ScanAltDigitOne}},
    {"AltZero",
     WithAlt(Typed(11, U'0')),
     "\x1b"
     "0",
     {0, ScanAltDigitOne + 9}},
    {"AltMinus", WithAlt(Typed(12, U'-')), "\x1b-", {0, ScanAltMinus}},
    {"AltBackspace", WithAlt(Typed(14, 8)), "\x1b\x7f", {0, ScanAltBackspace}},
    {"Up", Typed(72, 0), "\x1b[A", {0, ScanUp}},
    {"Left", Typed(75, 0), "\x1b[D", {0, ScanLeft}},
    {"Home", Typed(71, 0), "\x1b[H", {0, ScanHome}},
    {"PageDown", Typed(81, 0), "\x1b[6~", {0, ScanPageDown}},
    {"Delete", Typed(83, 0), "\x1b[3~", {0, ScanDelete}},
    {"CtrlRight", WithControl(Typed(77, 0)), "\x1b[1;5C", {0, ScanRight}},
    {"F1", Typed(59, 0), "\x1bOP", {0, ScanF1}},
    {"F10", Typed(68, 0), "\x1b[21~", {0, ScanF1 + 9}},
    {"F11", Typed(87, 0), "\x1b[23~", {0, ScanF11}},
    {"F12", Typed(88, 0), "\x1b[24~", {0, ScanF12}},
    {"ShiftTab", WithShift(Typed(15, U'\t')), "\x1b[Z", {0, ScanShiftTab}},
    {"CtrlSpace", WithControl(Typed(57, U' ')), std::string(1, '\0'), {0, ScanCtrlSpace}},
    {"CodePageLetter", Typed(26, U'\u00e9'), "\xc3\xa9", {0x82}},
    {"ShiftAlone", WithShift(Typed(42, 0)), "", {}},
    {"CharacterWithoutCp437", Typed(30, U'\u0101'), "\xc4\x81", {}},
};

class ConsoleKeysTable : public testing::TestWithParam<PressCase> {};

TEST_P(ConsoleKeysTable, GivesThePcKeysAsTheTerminalDecoderDoes) {
  std::deque<std::uint8_t> pressed;
  AppendConsoleKeys(GetParam().Press, pressed);
  EXPECT_EQ(Keys(pressed.begin(), pressed.end()), GetParam().Expected);

  KeyDecoder decoder;
  decoder.Feed(GetParam().XtermBytes);
  // The Escape row needs this: the decoder holds a lone ESC back until a pause shows that no
  // sequence follows.
  decoder.Timeout();
  Keys decoded;
  while (decoder.KeyWaiting()) decoded.push_back(decoder.ReadKey());
  EXPECT_EQ(decoded, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Presses, ConsoleKeysTable, testing::ValuesIn(PressCases),
                         [](const testing::TestParamInfo<PressCase>& param) {
                           // GoogleTest takes only unique names of letters, digits and underscores
                           // here, which limits what Name may hold.
                           return std::string(param.param.Name);
                         });

TEST(ConsoleKeys, AReleaseGivesNothingAndARepeatGivesTheKeyAgain) {
  std::deque<std::uint8_t> keys;
  ConsoleKeyPress release = Typed(30, U'a');
  release.Down = false;
  AppendConsoleKeys(release, keys);
  EXPECT_TRUE(keys.empty());

  ConsoleKeyPress held = Typed(72, 0);
  // The pair repeats as a whole: three repeats give six bytes, 0 and ScanUp three times over.
  held.Repeat = 3;
  AppendConsoleKeys(held, keys);
  EXPECT_EQ(Keys(keys.begin(), keys.end()), (Keys{0, ScanUp, 0, ScanUp, 0, ScanUp}));
}

TEST(ConsoleKeys, AltGrTypesItsCharacterRatherThanAnAltKey) {
  // A German keyboard's AltGr+Q is Ctrl+Alt+Q and types @.
  std::deque<std::uint8_t> keys;
  // Alt alone with scan code 16 would be the extended key Alt+Q; with Control held too, the
  // character wins and comes out as a single byte.
  AppendConsoleKeys(WithControl(WithAlt(Typed(16, U'@'))), keys);
  EXPECT_EQ(Keys(keys.begin(), keys.end()), Keys{'@'});
}

}  // namespace
