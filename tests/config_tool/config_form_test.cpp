// The set-up form on the simulated console: the background's pieces and picture, every
// question's texts at their places and colours, the files that answers make, the writing and
// ending screens, a script's transcript, and the ends before the file is written.
#include "config_tool/config_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config_tool/config_background.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "platform/terminal/line_input.h"
#include "platform/text/cp437.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_checks.h"
#include "tests/support/sim_platform.h"

namespace {

// Drives RunConfigForm on a simulated platform: the answers go in ahead of the run, as typed keys
// or as a script on standard input, and the run goes on until the program waits or ends. Screen
// checks read the console where the program waits; checks of the file, the exit code and the
// transcript follow the end. Tables of cases loop inside one test and call SetUp again for a new
// simulation. The working directory outlives such a restart, so loops that check a written file
// remove the old one first.
constexpr std::uint8_t WhiteOnGrey = MakeAttribute(15, 7);
// MakeAttribute takes the text colour first and the background second: 14 on 7 is yellow on grey.
constexpr std::uint8_t YellowOnGrey = MakeAttribute(14, 7);
constexpr std::uint8_t BlackOnGrey = MakeAttribute(0, 7);
constexpr std::uint8_t BlueOnGrey = MakeAttribute(1, 7);
constexpr std::uint8_t GreyOnBlack = MakeAttribute(7, 0);
constexpr std::uint8_t BackdropColour = MakeAttribute(15, 1);

using Answers = std::vector<std::string>;

// The seven answers of the usual first node, in the order they are asked.
const Answers NodeTwo = {"1", "2", "C:\\RA", "2", "", "", ""};

// Ends each answer with a carriage return, the form's Enter key. An empty answer becomes a bare
// Enter, so NodeTwo gives "1\r2\rC:\RA\r2\r" and then three more returns. Scripts need line feeds
// instead and are built separately.
std::string Keys(const Answers& answers) {
  std::string keys;
  for (const std::string& answer : answers) keys += answer + "\r";
  return keys;
}

// Counts copies of the text, not characters of the result; a count of 0 gives an empty string.
std::string Repeated(std::string_view text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// The width is a minimum: resize alone would cut a longer text, so the larger of the two sizes is
// taken. "ab" to width 4 gets two blanks, "abcdef" stays whole. The blanks matter in the checks,
// since they show that nothing of an earlier text is left there.
std::string Padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// An optional without a value equals no string, so a file that could not be read fails a
// comparison with DosFile's text instead of passing for an empty one.
std::optional<std::string> FileContent(const std::string& name) {
  return ReadWholeFile(name);
}

// Gives the exact bytes expected on disk: a carriage return and line feed after every line, the
// last one included.
std::string DosFile(const std::vector<std::string>& lines) {
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

// GoogleTest builds a new fixture for each test, and with it a new dir_. A second call of SetUp
// inside a test restarts the simulation but keeps the same fixture, directory and files.
class ConfigFormTest : public testing::Test {
 protected:
  // Table tests call this again between cases, so that one case's keys, screen and output are not
  // carried into the next.
  void SetUp() override { StartSimulation(); }

  // Runs the program on the keys typed; its exit code, or nothing when it wrote the file.
  static std::optional<int> RunWithKeys(const std::string& keys) {
    // The keys are queued before the run, because RunUntilEnd gives control back only when the
    // program is over and nothing could be typed in between.
    TypeKeys(keys);
    return RunUntilEnd(RunConfigForm);
  }

  // The screen where the program waits for the next key once these are read.
  static const ScreenModel& ScreenAfter(const std::string& keys) {
    // The keys must leave the program waiting for more. With an empty string it stops at the first
    // question.
    TypeKeys(keys);
    // Fails the test when the program ends instead of waiting, but does not stop it: the screen is
    // returned all the same, and the caller's own checks then show what was on it. The result is a
    // reference to the simulated console's screen, so a caller copies any text it wants to compare
    // after another run.
    EXPECT_TRUE(RunUntilIdle(RunConfigForm));
    return ConsoleScreen();
  }

  // Built with the fixture, before SetUp runs. The plain file names in these tests, such as
  // tolvex2.cfg, are looked up in this directory.
  ScratchDir dir_;
};

TEST_F(ConfigFormTest, TheBackgroundComesInTenFramedPieces) {
  // An assertion that ends the test, since the first and last pieces are judged by their place in
  // the list.
  ASSERT_EQ(ConfigBackground.size(), 10u);
  for (std::size_t i = 0; i < ConfigBackground.size(); ++i) {
    std::string_view piece = ConfigBackground[i];
    EXPECT_LE(piece.size(), 255u) << "piece " << i;
    // The first piece sets a black background and clears the screen. A later one starts by
    // restoring the cursor position that the piece before it saved, so it goes on drawing from
    // there.
    if (i == 0) {
      EXPECT_TRUE(piece.starts_with("\x1b[40m\x1b[2J"));
    } else {
      EXPECT_TRUE(piece.starts_with("\x1b[u")) << "piece " << i;
    }
    // With ten pieces, i + 1 reaches 10 at the last one: it has no follower to save the cursor
    // for, and resets the colours instead.
    if (i + 1 < ConfigBackground.size()) {
      EXPECT_TRUE(piece.ends_with("\x1b[s")) << "piece " << i;
    } else {
      EXPECT_TRUE(piece.ends_with("\x1b[0m"));
    }
  }
}

TEST_F(ConfigFormTest, TheBackgroundShowsTheBackdropTheTitleAndTheWindow) {
  ScreenModel screen;
  // Feeds the pieces straight into a screen model of its own, without running the form, so a
  // failure here lies in the background data or the model and not in the questions drawn over it.
  for (std::string_view piece : ConfigBackground) screen.Feed(piece);

  const std::string_view shade = "░"_cp437;
  // Columns and rows count from 1, as in the terminal's cursor sequences.
  struct Cell {
    int Column, Row;
    std::string_view Character;
    std::uint8_t Attribute;
  };
  // The cells are corners and edges picked to fix each shape's extent. The title box covers
  // columns 19 to 58 and rows 3 to 6; its shadow lies two columns to the right and one row down,
  // so it starts at row 4 on the right and at column 21 below, and ends at 60, 7. The window,
  // columns 8 to 70 and rows 10 to 18, casts its shadow in the same way to 72, 19. The backdrop
  // cells at 60, 3 and 20, 7, and at 71, 10 and 9, 19, prove that the shadows begin no earlier.
  const Cell cells[] = {
      // The backdrop, rows 1 to 23, and the black rows below it.
      {1, 1, shade, BackdropColour},
      {80, 23, shade, BackdropColour},
      {18, 4, shade, BackdropColour},
      {73, 19, shade, BackdropColour},
      {1, 24, " ", GreyOnBlack},
      {80, 25, " ", GreyOnBlack},
      // The title box, lit along its top and left, and its shadow.
      {19, 3, "┌"_cp437, MakeAttribute(9, 7)},
      {58, 3, "─"_cp437, MakeAttribute(9, 7)},
      {19, 6, "│"_cp437, MakeAttribute(9, 7)},
      {58, 6, " ", WhiteOnGrey},
      {59, 4, shade, GreyOnBlack},
      {60, 6, shade, GreyOnBlack},
      {60, 3, shade, BackdropColour},
      {21, 7, shade, GreyOnBlack},
      {60, 7, shade, GreyOnBlack},
      {20, 7, shade, BackdropColour},
      // The window: black along its top and left, bright white along its right and bottom.
      {8, 10, "┌"_cp437, BlackOnGrey},
      {70, 10, "┐"_cp437, BlackOnGrey},
      {8, 17, "│"_cp437, BlackOnGrey},
      {70, 11, "│"_cp437, WhiteOnGrey},
      {8, 18, "└"_cp437, WhiteOnGrey},
      {70, 18, "┘"_cp437, WhiteOnGrey},
      // The prompt's box: bright white along its top, black along its bottom.
      {10, 11, "┌"_cp437, WhiteOnGrey},
      {67, 11, "┐"_cp437, WhiteOnGrey},
      {10, 13, "└"_cp437, BlackOnGrey},
      {67, 13, "┘"_cp437, BlackOnGrey},
      // The window's shadow.
      {71, 11, shade, GreyOnBlack},
      {72, 18, shade, GreyOnBlack},
      {10, 19, shade, GreyOnBlack},
      {72, 19, shade, GreyOnBlack},
      {71, 10, shade, BackdropColour},
      {9, 19, shade, BackdropColour},
  };
  for (const Cell& cell : cells) {
    EXPECT_TRUE(ShowsTextIn(screen, cell.Column, cell.Row, cell.Character, cell.Attribute));
  }
  EXPECT_TRUE(ShowsTextIn(screen, 22, 4, "Tolvex Configuration File Utility.", WhiteOnGrey));
  EXPECT_TRUE(ShowsTextIn(screen, 23, 5, "ver1.0", YellowOnGrey));
  // The inside of the prompt's box: 56 blanks from column 11 end at column 66, just before the
  // right edge at 67.
  EXPECT_TRUE(ShowsTextIn(screen, 11, 12, std::string(56, ' '), WhiteOnGrey));
  // The help area is solid grey.
  for (int row = 14; row <= 17; ++row) {
    // 61 blanks from column 9 reach column 69, the last one inside the window's right edge at 70.
    EXPECT_TRUE(ShowsTextIn(screen, 9, row, std::string(61, ' '), WhiteOnGrey)) << row;
  }
}

// A text expected at a column and row in one colour. An Attribute of 0 stands for a text of mixed
// colours: its characters are compared and its colours are not.
struct PlacedText {
  int Column;
  int Row;
  std::string Text;
  std::uint8_t Attribute;
};

// One question as the form shows it. AnswersBefore is how many of NodeTwo's answers are typed to
// reach it, and the input position is where the cursor must then wait. On the prompt's row that is
// the prompt's column plus its length: the BBS type prompt starts at 12 and has 51 characters
// before the field, which gives 63.
struct QuestionCase {
  const char* Name;
  std::size_t AnswersBefore;
  std::vector<PlacedText> Texts;
  int InputColumn;
  int InputRow;
};

TEST_F(ConfigFormTest, EachQuestionShowsItsTextsAndWaitsAtItsField) {
  // Byte b1 is the medium shade of code page 437, which marks the empty input fields. The backdrop
  // uses the light shade, b0, so the two cannot be taken for each other.
  const std::string shade(1, '\xb1');
  // The two lines that list the BBS types have Attribute 0, because their digits are yellow among
  // white text; the next test checks those colours. The last case has no texts of its own: both
  // bulletin prompts are drawn with the ANSI question and checked there, and just the cursor moves
  // from row 14 to row 16.
  const QuestionCase cases[] = {
      {"BBS type",
       0,
       {
           {12, 12, "Select your BBS userfile type from the list below: " + shade, WhiteOnGrey},
           {11, 14, "(1)-QBBS/RA  (2)-PCB 12.x    (3)-PCB 14.x (4)-Wildcat 2.x ", 0},
           {11, 15, "(5)-Spitfire (6)-Wildcat 3.x (7)-WWIV (8)-DOOR32.SYS", 0},
           {12, 16, "Note", YellowOnGrey},
           {16, 16, ": If you do not run one of these BBS types you must", BlackOnGrey},
           {12, 17, "use a converter to create one of the above Userfiles.", BlackOnGrey},
       },
       63,
       12},
      {"node number",
       1,
       {
           {12, 12, "Enter node number this config file will be used for: " + shade, WhiteOnGrey},
           {10, 14, Padded("    Valid node numbers are 1 through 9. Enter the NODE", 58),
            BlackOnGrey},
           {10, 15, Padded("    NUMBER ONLY. Repeat tolvset for each node and", 58), BlackOnGrey},
           {10, 16, Padded("    change this number, comport, userfile, accordingly.", 58),
            BlackOnGrey},
           {12, 17, Padded("   Please read the README for full details on this.", 54), WhiteOnGrey},
       },
       65,
       12},
      {"drop-file directory",
       2,
       {
           {12, 12, "Enter path to userfile: " + Repeated(shade, 30), WhiteOnGrey},
           {14, 14, Padded("   Example: \"C:\\RA\"    --> path to Dorinfo1.def", 52), WhiteOnGrey},
           {12, 15, Padded("I need PATH ONLY to the userfile written by your BBS", 55),
            BlackOnGrey},
           {12, 16, Padded("Software. Please read the section in the README on", 55), BlackOnGrey},
           {12, 17, Padded("\"tolvset\" for more information if you are not sure.", 55),
            BlackOnGrey},
       },
       36,
       12},
      {"port number",
       3,
       {
           {12, 12, "Please Enter the ComPort you are using [COM1-COM4]: " + shade, WhiteOnGrey},
           {12, 14, Padded("      Tolvex has support for Com1 through Com4", 56), WhiteOnGrey},
           {12, 15, Padded("      Enter only the number. [1, 2, 3, or 4]", 55), WhiteOnGrey},
           {12, 16, std::string(55, ' '), WhiteOnGrey},
           {12, 17, std::string(55, ' '), WhiteOnGrey},
       },
       64,
       12},
      {"locked rate",
       4,
       {
           {12, 12, "If you lock your ComPort enter locked rate here: " + Repeated(shade, 5),
            WhiteOnGrey},
           {12, 14, "Since locked bauds usually use modem buffers which can", WhiteOnGrey},
           {12, 15, "cause action problems on slower modems I suggest you do", WhiteOnGrey},
           {12, 16, Padded("not lock it. However, if you must lock it for the game", 55),
            WhiteOnGrey},
           {12, 17, Padded("to work, put your locked rate above. Else, hit Enter", 53),
            WhiteOnGrey},
       },
       61,
       12},
      {"ANSI bulletin",
       5,
       {
           {12, 12, Padded("Enter Full Path and FileName of Bulletins to create:", 55),
            WhiteOnGrey},
           {12, 14, "  ANSI Bulletin:  " + Repeated(shade, 36) + "  ", WhiteOnGrey},
           {12, 15, Padded("        Example:  C:\\RA\\TXTFILES\\DADAVE.ANS", 58), YellowOnGrey},
           {12, 16, "  ASCII Bulletin: " + Repeated(shade, 36) + "  ", WhiteOnGrey},
           {12, 17, Padded("        Example : C:\\RA\\TXTFILES\\DADAVE.ASC", 58), YellowOnGrey},
       },
       30,
       14},
      {"plain-text bulletin", 6, {}, 30, 16},
  };
  for (const QuestionCase& c : cases) {
    SetUp();
    // Types the first AnswersBefore answers of NodeTwo. For the drop-file directory that is 2, so
    // the keys are "1\r2\r" and the form stops at the third question.
    const ScreenModel& screen =
        ScreenAfter(Keys(Answers(NodeTwo.begin(), NodeTwo.begin() + c.AnswersBefore)));
    for (const PlacedText& text : c.Texts) {
      if (text.Attribute == 0) {
        // RowText takes the last column as part of the range, hence the 1 taken off: 58 characters
        // from column 11 end at column 68.
        EXPECT_EQ(screen.RowText(text.Row, text.Column, text.Column + text.Text.size() - 1),
                  text.Text)
            << c.Name;
      } else {
        EXPECT_TRUE(ShowsTextIn(screen, text.Column, text.Row, text.Text, text.Attribute))
            << c.Name;
      }
    }
    // The cursor's place is what tells the two bulletin questions apart, as they share one
    // picture.
    EXPECT_EQ(screen.CursorColumn(), c.InputColumn) << c.Name;
    EXPECT_EQ(screen.CursorRow(), c.InputRow) << c.Name;
    // The answer echoes in black on grey.
    EXPECT_EQ(screen.CurrentAttribute(), BlackOnGrey) << c.Name;
  }
}

// Covers the colours that the question table leaves out for the list of types.
TEST_F(ConfigFormTest, TheTypesAreListedWithTheirDigitsInYellow) {
  const ScreenModel& screen = ScreenAfter("");
  // Column and row of each digit, in the order of the types. The third entry, 41 and 14, must show
  // a yellow 3 with the white parenthesis at column 40 and the white text after it from column 42.
  const std::pair<int, int> digits[] = {{12, 14}, {25, 14}, {41, 14}, {54, 14},
                                        {12, 15}, {25, 15}, {41, 15}, {50, 15}};
  for (std::size_t i = 0; i < std::size(digits); ++i) {
    auto [column, row] = digits[i];
    EXPECT_TRUE(ShowsTextIn(screen, column, row, std::to_string(i + 1), YellowOnGrey));
    EXPECT_TRUE(ShowsTextIn(screen, column - 1, row, "(", WhiteOnGrey));
    EXPECT_TRUE(ShowsTextIn(screen, column + 1, row, ")-", WhiteOnGrey));
  }
}

// Types answers wider than their fields, such as 40 letters in a field of 30 or "115200" in one of
// 5, and checks that the next prompt is drawn over all that they left on the row.
TEST_F(ConfigFormTest, ALongAnswerLeavesNothingBesideTheNextPrompt) {
  const std::string shade(1, '\xb1');
  const std::string typePrompt = "Select your BBS userfile type from the list below: " + shade;
  const std::string nodePrompt = "Enter node number this config file will be used for: " + shade;
  // The long type and node are refused, and their question comes back: its prompt, too, must
  // stand alone.
  const Answers longAnswers = {"1234", "1", "12", "2", std::string(40, 'd'), "COM2", "115200"};
  // The entry at place k - 1 is the prompt expected after k answers. "1234" brings the type
  // question back, "1" leads to the node question, "12" repeats that one, and "2" leads on to the
  // directory.
  const std::string nextPrompts[] = {
      typePrompt,
      nodePrompt,
      nodePrompt,
      "Enter path to userfile: " + Repeated(shade, 30),
      "Please Enter the ComPort you are using [COM1-COM4]: " + shade,
      "If you lock your ComPort enter locked rate here: " + Repeated(shade, 5),
      "Enter Full Path and FileName of Bulletins to create:",
  };
  // Starts at 1, since before the first answer there is nothing that could be left behind. Each
  // round types the answers again from the start, in a new simulation.
  for (std::size_t answered = 1; answered <= longAnswers.size(); ++answered) {
    SetUp();
    const ScreenModel& screen =
        ScreenAfter(Keys(Answers(longAnswers.begin(), longAnswers.begin() + answered)));
    // The prompt's box holds the prompt and blanks up to its inside edge, column 66.
    EXPECT_EQ(screen.RowText(12, 12, 66), Padded(nextPrompts[answered - 1], 55)) << answered;
  }
}

// Typed holds all seven answers in the order asked, and Lines the five lines of the file without
// their line ends, which DosFile adds.
struct FileCase {
  const char* Name;
  Answers Typed;
  std::string FileName;
  std::vector<std::string> Lines;
};

TEST_F(ConfigFormTest, TheAnswersMakeTheNodesFile) {
  // The third line joins the type, a blank, the directory and the drop file's name that goes with
  // the type. A directory that ends in a slash or backslash is joined as it is; any other gets a
  // backslash, even a Linux one or an empty one, so "" with type 4 gives "\Callinfo.bbs". An empty
  // rate becomes NO, and empty bulletin names become DaDave.ans and DaDave.asc. Blanks that were
  // typed stay: " /bbs/Spit Fire" leaves two blanks after the 5.
  const FileCase cases[] = {
      {"type 1, node 2",
       NodeTwo,
       "tolvex2.cfg",
       {"COM2", "NO", "1 C:\\RA\\dorinfo1.def", "DaDave.ans", "DaDave.asc"}},
      {"a backslash at the end is kept single",
       {"6", "3", "C:\\RA\\", "1", "", "", ""},
       "tolvex3.cfg",
       {"COM1", "NO", "6 C:\\RA\\door.sys", "DaDave.ans", "DaDave.asc"}},
      {"type 8, DOOR32.SYS",
       {"8", "2", "C:\\RA", "2", "", "", ""},
       "tolvex2.cfg",
       {"COM2", "NO", "8 C:\\RA\\door32.sys", "DaDave.ans", "DaDave.asc"}},
      {"COM2 typed in full",
       {"1", "2", "C:\\RA", "COM2", "", "", ""},
       "tolvex2.cfg",
       {"COM2", "NO", "1 C:\\RA\\dorinfo1.def", "DaDave.ans", "DaDave.asc"}},
      {"com3 in small letters",
       {"1", "2", "C:\\RA", "com3", "", "", ""},
       "tolvex2.cfg",
       {"COM3", "NO", "1 C:\\RA\\dorinfo1.def", "DaDave.ans", "DaDave.asc"}},
      {"a rate the door does not lock is still a number",
       {"1", "4", "C:\\RA", "1", "57600", "", ""},
       "tolvex4.cfg",
       {"COM1", "57600", "1 C:\\RA\\dorinfo1.def", "DaDave.ans", "DaDave.asc"}},
      {"a Linux directory",
       {"7", "1", "/bbs/node1", "1", "", "", ""},
       "tolvex1.cfg",
       {"COM1", "NO", "7 /bbs/node1\\chain.txt", "DaDave.ans", "DaDave.asc"}},
      {"a Linux directory with its slash",
       {"2", "1", "/bbs/node1/", "1", "", "", ""},
       "tolvex1.cfg",
       {"COM1", "NO", "2 /bbs/node1/PCBoard.sys", "DaDave.ans", "DaDave.asc"}},
      {"an empty directory",
       {"4", "5", "", "3", "", "", ""},
       "tolvex5.cfg",
       {"COM3", "NO", "4 \\Callinfo.bbs", "DaDave.ans", "DaDave.asc"}},
      {"everything kept as typed",
       {"5", "9", " /bbs/Spit Fire", "1", "38400", " C:\\RA\\TXT\\Tolvex.ANS",
        "bulletins/tolvex.asc "},
       "tolvex9.cfg",
       {"COM1", "38400", "5  /bbs/Spit Fire\\sfdoors.dat", " C:\\RA\\TXT\\Tolvex.ANS",
        "bulletins/tolvex.asc "}},
  };
  for (const FileCase& c : cases) {
    SetUp();
    // Several cases write tolvex2.cfg in the same directory. Without the removal, a run that wrote
    // nothing could pass on the file of an earlier case.
    std::filesystem::remove(c.FileName);
    EXPECT_EQ(RunWithKeys(Keys(c.Typed)), std::nullopt) << c.Name;
    EXPECT_EQ(FileContent(c.FileName), DosFile(c.Lines)) << c.Name;
    // A port typed as its name is kept as its number, which line 1 gives after its COM.
    EXPECT_EQ(ComposeConfigFile({c.Typed[0], c.Typed[1], c.Typed[2], c.Lines[0].substr(3),
                                 c.Typed[4], c.Typed[5], c.Typed[6]}),
              DosFile(c.Lines))
        << c.Name;
  }
}

// Where each of the first five answers is typed: its column on the prompt's row, 12.
struct QuestionField {
  int Column;
  int Row;
};

// The question counts from 0 and must be 0 to 4, as the table has no entry for the bulletins. The
// columns repeat the input columns of the question test: 3, the port, gives column 64.
QuestionField FieldOf(std::size_t question) {
  constexpr int Columns[] = {63, 65, 36, 64, 61};
  return {Columns[question], 12};
}

// Rule is the bare reason, without a full stop, because the form and the script's transcript each
// put their own words around it.
struct RefusalCase {
  const char* Name;
  std::size_t Question;  // the answer refused, counted from 0 in NodeTwo's order
  std::string Refused;
  std::string Rule;
};

// Every answer that the door would refuse or ignore. The form says why and asks again, and
// the file is then the good answer's; a script ends at it with nothing written.
const RefusalCase Refusals[] = {
    {"type 9", 0, "9", "the BBS type must be 1 to 8"},
    {"type x", 0, "x", "the BBS type must be 1 to 8"},
    {"type 0", 0, "0", "the BBS type must be 1 to 8"},
    {"no type", 0, "", "the BBS type must be 1 to 8"},
    {"a blank after the type", 0, "1 ", "the BBS type must be 1 to 8"},
    {"type 12", 0, "12", "the BBS type must be 1 to 8"},
    {"node 12", 1, "12", "the node number must be 1 to 9"},
    {"node 0", 1, "0", "the node number must be 1 to 9"},
    {"no node", 1, "", "the node number must be 1 to 9"},
    {"node 01", 1, "01", "the node number must be 1 to 9"},
    {"node x", 1, "x", "the node number must be 1 to 9"},
    {"port COM7", 3, "COM7", "the port must be 1 to 4 (or COM1 to COM4)"},
    {"port 5", 3, "5", "the port must be 1 to 4 (or COM1 to COM4)"},
    {"port 0", 3, "0", "the port must be 1 to 4 (or COM1 to COM4)"},
    {"no port", 3, "", "the port must be 1 to 4 (or COM1 to COM4)"},
    {"port COMCOM1", 3, "COMCOM1", "the port must be 1 to 4 (or COM1 to COM4)"},
    {"a blank after the port", 3, "com1 ", "the port must be 1 to 4 (or COM1 to COM4)"},
    {"rate fast", 4, "fast", "the locked rate must be a number, or empty for none"},
    {"rate -1", 4, "-1", "the locked rate must be a number, or empty for none"},
    {"a blank after the rate", 4, "38400 ", "the locked rate must be a number, or empty for none"},
};

// What NodeTwo's answers must produce, here for the tests in which a refused answer comes before
// the good one.
const std::string NodeTwoFile =
    DosFile({"COM2", "NO", "1 C:\\RA\\dorinfo1.def", "DaDave.ans", "DaDave.asc"});

// Runs the program several times for each refusal: to the refused answer, to the same question
// without it, past the good answer, and to the end. The refused answer must leave no trace in the
// last of these.
TEST_F(ConfigFormTest, TheFormRefusesWhatTheDoorWouldRefuseAndAsksAgain) {
  for (const RefusalCase& c : Refusals) {
    SetUp();
    std::filesystem::remove("tolvex2.cfg");
    const Answers before(NodeTwo.begin(), NodeTwo.begin() + c.Question);
    // The reference stays tied to the simulated console, so the prompt's row is copied out below
    // before SetUp starts another run to compare it with.
    const ScreenModel& screen = ScreenAfter(Keys(before) + c.Refused + "\r");
    const std::string message = "Not taken: " + c.Rule + ".";
    EXPECT_TRUE(ShowsTextIn(screen, 9, 20, message, MakeAttribute(15, 4)))
        << c.Name << ": " << screen.RowText(20);
    // The same question waits again, its field as it was before the answer.
    const std::string promptRow = screen.RowText(12);
    const QuestionField field = FieldOf(c.Question);
    EXPECT_EQ(screen.CursorColumn(), field.Column) << c.Name;
    EXPECT_EQ(screen.CursorRow(), field.Row) << c.Name;
    EXPECT_FALSE(std::filesystem::exists("tolvex2.cfg")) << c.Name;
    // Reaches the same question without the refused answer. Equal rows show that the field was
    // drawn again in full and that nothing of the refused answer is left in it.
    SetUp();
    EXPECT_EQ(ScreenAfter(Keys(before)).RowText(12), promptRow) << c.Name;

    // The good answer then takes the message away, and the file is the good answers'.
    SetUp();
    std::filesystem::remove("tolvex2.cfg");
    Answers typed = NodeTwo;
    // Puts the refused answer in front of the good one, which makes eight answers. For "COM7" at
    // question 3 they are 1, 2, C:\RA, COM7, 2 and three empty ones.
    typed.insert(typed.begin() + static_cast<std::ptrdiff_t>(c.Question), c.Refused);
    // Question + 2 answers take in the refused one and the good one after it, so the form waits at
    // the next question. For question 3 that is the first five.
    TypeKeys(Keys(Answers(typed.begin(), typed.begin() + c.Question + 2)));
    EXPECT_TRUE(RunUntilIdle(RunConfigForm)) << c.Name;
    // Row 20 lies below the window and its shadow, so once the message is gone the whole row of 80
    // columns must be backdrop again.
    EXPECT_TRUE(ShowsTextIn(ConsoleScreen(), 1, 20, Repeated("\xb0", 80), BackdropColour))
        << c.Name << ": " << ConsoleScreen().RowText(20);
    // The run above stopped at a question, so the complete set of answers starts over in a new
    // simulation.
    SetUp();
    std::filesystem::remove("tolvex2.cfg");
    EXPECT_EQ(RunWithKeys(Keys(typed)), std::nullopt) << c.Name;
    EXPECT_EQ(FileContent("tolvex2.cfg"), NodeTwoFile) << c.Name;
  }
}

// A script cannot be asked again, so one refused answer ends the program with its own exit code.
TEST_F(ConfigFormTest, AScriptEndsAtARefusedAnswerWithNothingWritten) {
  for (const RefusalCase& c : Refusals) {
    SetUp();
    std::filesystem::remove("tolvex2.cfg");
    Answers typed = NodeTwo;
    // The refused answer replaces the good one here, where the form's test inserts it: the answers
    // after it are there to be read, and must not be.
    typed[c.Question] = c.Refused;
    std::string script;
    for (const std::string& answer : typed) script += answer + "\n";
    FeedStandardInput(script);
    EXPECT_EQ(RunUntilEnd(RunConfigForm), AnswerRefusedCode) << c.Name;
    // An empty directory rules out more than tolvex2.cfg: no half-written file under another name
    // may remain either.
    EXPECT_TRUE(std::filesystem::is_empty(".")) << c.Name;
    EXPECT_TRUE(SimStandardOutput().ends_with("Refused \"" + c.Refused + "\": " + c.Rule +
                                              "; nothing was written.\n"))
        << c.Name << ": " << SimStandardOutput();
  }
}

TEST_F(ConfigFormTest, AnExistingFileForTheNodeIsReplaced) {
  // The old file has seven lines and the new one five, so a rewrite in place that did not cut the
  // file would leave the sixth and seventh behind.
  dir_.WriteFile("tolvex2.cfg", DosFile({"COM4", "38400", "6 C:\\WC\\door.sys", "old.ans",
                                         "old.asc", "a sixth line", "and a seventh"}));
  EXPECT_EQ(RunWithKeys(Keys(NodeTwo)), std::nullopt);
  EXPECT_EQ(FileContent("tolvex2.cfg"),
            DosFile({"COM2", "NO", "1 C:\\RA\\dorinfo1.def", "DaDave.ans", "DaDave.asc"}));
  // Nothing else is left in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ConfigFormTest, TheFileIsWrittenAndTheScreenScrolledAwayAtTheEnd) {
  // The same answers as NodeTwo, so the file's name on the screens below is tolvex2.cfg.
  EXPECT_EQ(RunWithKeys(Keys({"1", "2", "C:\\RA", "2", "", "", ""})), std::nullopt);
  EXPECT_TRUE(FileContent("tolvex2.cfg"));
  // The message stays for two seconds before the screen scrolls away.
  EXPECT_EQ(SimElapsedMs(), 2000);

  // The screen as it stood before it scrolled: the last texts drawn before the cursor first
  // went to the bottom row.
  const std::string& bytes = SimConsoleBytes();
  // The final screen no longer holds these texts, so the earlier one is rebuilt from the bytes
  // sent to the console.
  std::size_t written = bytes.find("Written Successfully");
  ASSERT_NE(written, std::string::npos);
  ScreenModel before;
  // Replays the output up to the first move to row 25 after the success message. Searching from
  // that message on skips any such move made earlier.
  before.Feed(bytes.substr(0, bytes.find("\x1b[25;1H", written)));
  // Three texts make up one row: 11 characters from column 12 lead to column 23, and 12 more to
  // column 35. The file's name stands out in black between the yellow parts.
  EXPECT_TRUE(ShowsTextIn(before, 12, 12, "   Writing ", YellowOnGrey));
  EXPECT_TRUE(ShowsTextIn(before, 23, 12, "tolvex2.cfg ", BlackOnGrey));
  EXPECT_TRUE(ShowsTextIn(before, 35, 12, "with your information now...   ", YellowOnGrey));
  for (int row : {14, 15, 17}) {
    // The last question's texts stood on these rows, and must be blanked on both sides of the
    // message on row 16.
    EXPECT_TRUE(ShowsTextIn(before, 12, row, std::string(55, ' '), YellowOnGrey)) << row;
  }
  EXPECT_TRUE(ShowsTextIn(before, 25, 16, "tolvex2.cfg Written Successfully", BlueOnGrey));

  const ScreenModel& after = ConsoleScreen();
  for (int row = 1; row < 25; ++row) {
    EXPECT_TRUE(ShowsTextIn(after, 1, row, std::string(80, ' '), GreyOnBlack)) << row;
  }
  EXPECT_TRUE(ShowsTextIn(after, 1, 25, "Thanks for Playing Tolvex", GreyOnBlack));
  // The closing line has 25 characters, so the cursor rests right after it, with no line break
  // sent.
  EXPECT_EQ(after.CursorColumn(), 26);
}

// A terminal that keeps 24 rows shows the closing line, a report and the early end on its last
// row, not on the 25th that it never shows.
TEST_F(ConfigFormTest, OnATerminalOf24RowsTheClosingLinesStayInSight) {
  const std::string early = "Tolvset ended before the last answer: nothing was written.";
  // Set again after each SetUp, because the size belongs to the simulation that SetUp starts anew.
  SetSimConsoleRows(24);
  EXPECT_EQ(RunWithKeys(Keys(NodeTwo)), std::nullopt);
  EXPECT_TRUE(ShowsTextIn(ConsoleScreen(), 1, 24, "Thanks for Playing Tolvex", GreyOnBlack));

  SetUp();
  SetSimConsoleRows(24);
  // Byte 03 is Ctrl-C, pressed here at the second question.
  EXPECT_EQ(RunWithKeys("1\r\x03"), InputEndedCode);
  EXPECT_TRUE(ShowsTextIn(ConsoleScreen(), 1, 24, early, GreyOnBlack));

  SetUp();
  SetSimConsoleRows(24);
  // A folder in the file's place cannot be replaced by it.
  std::filesystem::remove("tolvex2.cfg");
  // The first run left tolvex2.cfg as a file, which had to be removed before a folder could take
  // its name.
  std::filesystem::create_directory("tolvex2.cfg");
  // With a file in it, the folder cannot be removed as an empty one to make room.
  dir_.WriteFile("tolvex2.cfg/keep", "");
  std::optional<int> code = RunWithKeys(Keys(NodeTwo));
  // Stops the test when the program ended without an error code, since the code is read from the
  // optional below.
  ASSERT_TRUE(code);
  // The error number for this is left open. The test asks that it is not 0 and that the report on
  // the screen is the one for that same number.
  EXPECT_NE(*code, 0);
  EXPECT_TRUE(ShowsTextIn(ConsoleScreen(), 1, 24, FileErrorText(*code, "tolvex2.cfg"),
                          MakeAttribute(15, 0)))
      << ConsoleScreen().RowText(24);
}

// KeyboardGoes tells an input that is cut off from one that the user ends with a control key.
struct EarlyEndCase {
  const char* Name;
  std::string Keys;
  bool KeyboardGoes;
};

TEST_F(ConfigFormTest, AnInputThatEndsBeforeTheLastAnswerWritesNothing) {
  // The answers stop partway: "/bbs" has no Enter after it, and the second case gives six whole
  // answers and one letter of the seventh before Ctrl-C. Not even a nearly complete set may be
  // written.
  const EarlyEndCase cases[] = {
      {"the keyboard goes at the third question", "1\r2\r/bbs", true},
      {"Ctrl-C at the last answer", Keys({"1", "2", "C:\\RA", "2", "", ""}) + "x\x03", false},
      {"Ctrl-D at the first", "\x04", false},
  };
  for (const EarlyEndCase& c : cases) {
    SetUp();
    TypeKeys(c.Keys);
    // Closed after the keys are queued, so that the end of input comes after them.
    if (c.KeyboardGoes) CloseKeyboard();
    EXPECT_EQ(RunUntilEnd(RunConfigForm), InputEndedCode) << c.Name;
    EXPECT_TRUE(std::filesystem::is_empty(".")) << c.Name;
    EXPECT_TRUE(ShowsTextIn(ConsoleScreen(), 1, 25,
                            "Tolvset ended before the last answer: nothing was written.",
                            GreyOnBlack))
        << c.Name;
  }
}

// A directory that is gone cannot take the file: the report, and its error number.
class UnwritableDirectory : public ConfigFormTest {
 protected:
  // The order matters. The base starts the simulation, then the folder is made and entered, and
  // then it is removed while it is the current directory. POSIX allows that, and creating a file
  // there afterwards fails with ENOENT. The removal needs the full path, because "gone" on its own
  // would now be looked up inside itself.
  void SetUp() override {
    ConfigFormTest::SetUp();
    std::filesystem::create_directory("gone");
    // If the change of directory failed, the form would write its file in the scratch directory,
    // so the set-up stops here.
    ASSERT_EQ(chdir("gone"), 0);
    std::filesystem::remove(dir_.Path() / "gone");
  }
};

TEST_F(UnwritableDirectory, TheFormReportsTheErrorAndEndsWithItsNumber) {
  EXPECT_EQ(RunWithKeys(Keys(NodeTwo)), ENOENT);
  EXPECT_TRUE(ShowsTextIn(ConsoleScreen(), 1, 25, FileErrorText(ENOENT, "tolvex2.cfg"),
                          MakeAttribute(15, 0)));
  // Searches all the bytes sent and not the last screen, where a success message drawn too early
  // would have scrolled out of sight.
  EXPECT_FALSE(SimConsoleBytes().find("Written Successfully") != std::string::npos);
}

TEST_F(UnwritableDirectory, AScriptGetsTheReportInItsTranscript) {
  // Seven lines, the last three empty: the same answers as NodeTwo.
  FeedStandardInput("1\n2\nC:\\RA\n2\n\n\n\n");
  EXPECT_EQ(RunUntilEnd(RunConfigForm), ENOENT);
  EXPECT_TRUE(SimStandardOutput().ends_with(FileErrorText(ENOENT, "tolvex2.cfg") + "\n"))
      << SimStandardOutput();
}

TEST_F(ConfigFormTest, AScriptAnswersWithoutTheFormAndGetsATranscript) {
  // The third line ends in a carriage return and line feed, the others in a line feed alone. The
  // carriage return must not become part of the path, in the file or in the transcript.
  FeedStandardInput("1\n2\n/bbs/node1\r\n2\n\n\n\n");
  EXPECT_EQ(RunUntilEnd(RunConfigForm), std::nullopt);
  EXPECT_EQ(FileContent("tolvex2.cfg"),
            DosFile({"COM2", "NO", "1 /bbs/node1\\dorinfo1.def", "DaDave.ans", "DaDave.asc"}));
  // Compares the whole transcript. An empty answer leaves its prompt alone on the line, trailing
  // blanks included.
  EXPECT_EQ(SimStandardOutput(),
            "Select your BBS userfile type from the list below: 1\n"
            "Enter node number this config file will be used for: 2\n"
            "Enter path to userfile: /bbs/node1\n"
            "Please Enter the ComPort you are using [COM1-COM4]: 2\n"
            "If you lock your ComPort enter locked rate here: \n"
            "ANSI Bulletin:  \n"
            "ASCII Bulletin: \n"
            "tolvex2.cfg Written Successfully\n");
  // Nothing is drawn for a script, and nothing waits for a reader.
  EXPECT_TRUE(SimConsoleBytes().empty());
  // The form stays for 2000 ms after writing the file; a script must not be held up at all.
  EXPECT_EQ(SimElapsedMs(), 0);
}

// A script saved by an editor that starts its files with a byte-order mark answers as the same
// script without it.
TEST_F(ConfigFormTest, AByteOrderMarkAtTheStartOfAScriptIsSkipped) {
  // The mark stands in a literal of its own because a hexadecimal escape takes in every hex digit
  // that follows: joined to it, the 8 would be read as part of the last byte.
  FeedStandardInput(
      "\xEF\xBB\xBF"
      "8\r\n2\r\n/bbs/node2\r\n1\r\n\r\n\r\n\r\n");
  EXPECT_EQ(RunUntilEnd(RunConfigForm), std::nullopt);
  // A mark left in place would make the first answer differ from "8", and the type would be
  // refused.
  EXPECT_EQ(FileContent("tolvex2.cfg"),
            DosFile({"COM1", "NO", "8 /bbs/node2\\door32.sys", "DaDave.ans", "DaDave.asc"}));
  EXPECT_TRUE(
      SimStandardOutput().starts_with("Select your BBS userfile type from the list below: 8\n"))
      << SimStandardOutput();
}

// A path with a letter beyond ASCII names the same folder whether it was typed at the form
// (the keyboard gives code page 437) or came from a script in UTF-8.
TEST_F(ConfigFormTest, APathIsStoredInUtf8FromTheFormAsFromAScript) {
  // The letter is é: byte 82 in code page 437, bytes C3 A9 in UTF-8. The file must hold the UTF-8
  // form in the drop-file path and in the bulletin's path alike.
  const std::string expected = DosFile({"COM1", "NO", "1 /bbs/n\xC3\xA9ud\\dorinfo1.def",
                                        "/bbs/bulletins/r\xC3\xA9sultats.ans", "DaDave.asc"});
  EXPECT_EQ(
      RunWithKeys(Keys({"1", "1", "/bbs/n\x82ud", "1", "", "/bbs/bulletins/r\x82sultats.ans", ""})),
      std::nullopt);
  EXPECT_EQ(FileContent("tolvex1.cfg"), expected);

  SetUp();
  // Removed so that the second comparison cannot pass on the file that the form wrote.
  std::filesystem::remove("tolvex1.cfg");
  FeedStandardInput("1\n1\n/bbs/n\xC3\xA9ud\n1\n\n/bbs/bulletins/r\xC3\xA9sultats.ans\n\n");
  EXPECT_EQ(RunUntilEnd(RunConfigForm), std::nullopt);
  EXPECT_EQ(FileContent("tolvex1.cfg"), expected);
}

// A script's line longer than a line holds would be cut to another path: nothing is written,
// and the transcript says why.
TEST_F(ConfigFormTest, AScriptAnswerTooLongForALineWritesNothing) {
  // The slash makes the path one character longer than MaxLineLength, the shortest answer that
  // must be refused.
  const std::string longPath = "/" + std::string(MaxLineLength, 'd');
  FeedStandardInput("1\n2\n" + longPath + "\n2\n\n\n\n");
  // This end has its own exit code, apart from that of an input that ran out, though neither
  // writes a file.
  EXPECT_EQ(RunUntilEnd(RunConfigForm), AnswerTooLongCode);
  EXPECT_TRUE(std::filesystem::is_empty("."));
  EXPECT_TRUE(SimStandardOutput().ends_with(
      "An answer is longer than 126 characters: nothing was written.\n"))
      << SimStandardOutput();
}

TEST_F(ConfigFormTest, AScriptThatEndsEarlyWritesNothing) {
  // Three of the seven answers. The transcript must go straight from the third to the closing
  // message, without a prompt for the port that nobody can answer.
  FeedStandardInput("1\n2\n/bbs/node1\n");
  EXPECT_EQ(RunUntilEnd(RunConfigForm), InputEndedCode);
  EXPECT_TRUE(std::filesystem::is_empty("."));
  EXPECT_TRUE(
      SimStandardOutput().ends_with("Enter path to userfile: /bbs/node1\n"
                                    "Tolvset ended before the last answer: nothing was written.\n"))
      << SimStandardOutput();
}

}  // namespace
