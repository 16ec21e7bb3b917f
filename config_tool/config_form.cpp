// The set-up form: the background, the six questions with their help texts at their places,
// the answers read as lines, the configuration file composed and written whole after the last
// answer, and the ending screen. A script's answers get a plain transcript instead of the form.
#include "config_tool/config_form.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "config_tool/config_background.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "platform/terminal/line_input.h"
#include "platform/text/cp437.h"
#include "platform/text/screen_model.h"

namespace {

struct BbsTypeEntry {
  std::string_view Digit;     // the answer that selects the type
  std::string_view Listed;    // the name the form lists it under
  std::string_view DropFile;  // the drop file that this BBS writes
};

constexpr BbsTypeEntry BbsTypes[] = {
    {"1", "QBBS/RA", "dorinfo1.def"}, {"2", "PCB 12.x", "PCBoard.sys"},
    {"3", "PCB 14.x", "pcboard.sys"}, {"4", "Wildcat 2.x", "Callinfo.bbs"},
    {"5", "Spitfire", "sfdoors.dat"}, {"6", "Wildcat 3.x", "door.sys"},
    {"7", "WWIV", "chain.txt"},       {"8", "DOOR32.SYS", "door32.sys"},
};

// Every text of the form stands on the grey of the window.
constexpr int FormBackground = 7;

constexpr int White = 15;
constexpr int Yellow = 14;
constexpr int Black = 0;
constexpr int Blue = 1;

// One text of the form: at a column and row (column 0: on from where the cursor stands), in a
// foreground colour, and whether a new line follows it.
struct FormText {
  int Column;
  int Row;
  int Colour;
  std::string Text;
  bool NewLine = false;
};

// The prompt row's texts are blanked to the inside edge of its box, and the answers echo up to
// that edge: so no answer leaves a character behind beside the next prompt.
constexpr int PromptColumn = 12;
constexpr int FieldEnd = 66;

// What an answer must be for the door to take it: the answer as the file keeps it, or nothing
// when the door would refuse or ignore it.
using AnswerCheck = std::optional<std::string> (*)(std::string_view answer);

// One answer: where it is typed, how a transcript names it, and the rule it must meet with the
// words that say the rule (none for a path, which the door takes as it is).
struct AnswerField {
  int Column;
  int Row;
  std::string_view Label;
  std::string ConfigAnswersFields::*Answer;
  AnswerCheck Check = nullptr;
  std::string_view Rule = "";
};

struct Question {
  std::vector<FormText> Texts;
  std::vector<AnswerField> Fields;
};

struct FormState {
  bool Scripted = false;        // a script answers: a transcript instead of the form
  bool FirstAnswer = true;      // the next answer is the first of the input
  ConfigAnswersFields Answers;  // as typed so far, in UTF-8
  std::string TypedNode;        // the node answer as the console shows it (code page 437)
  bool RefusalShown = false;    // a refused answer's message stands below the window
};

FormState Form;

// The form shows a refused answer's message on the backdrop below the window.
constexpr int RefusalRow = 20;

// A single digit from first to last: the form's node numbers and BBS types.
std::optional<std::string> DigitBetween(std::string_view answer, char first, char last) {
  if (answer.size() == 1 && answer[0] >= first && answer[0] <= last) return std::string(answer);
  return std::nullopt;
}

std::optional<std::string> CheckBbsType(std::string_view answer) {
  return DigitBetween(answer, '1', '8');
}

std::optional<std::string> CheckNode(std::string_view answer) {
  return DigitBetween(answer, '1', '9');
}

// The port's number: the prompt names the ports COM1 to COM4, so a sysop may well type the
// name, in any letter case; the file's line 1 adds the COM itself.
std::optional<std::string> CheckPort(std::string_view answer) {
  if (answer.size() == 4 && (answer[0] == 'C' || answer[0] == 'c') &&
      (answer[1] == 'O' || answer[1] == 'o') && (answer[2] == 'M' || answer[2] == 'm'))
    answer.remove_prefix(3);
  return DigitBetween(answer, '1', '4');
}

// A locked rate is a number; an empty answer locks none.
std::optional<std::string> CheckLockedRate(std::string_view answer) {
  for (char c : answer) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::string(answer);
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

std::string Shades(std::size_t count) {
  std::string shades;
  for (std::size_t i = 0; i < count; ++i) shades += "▒"_cp437;
  return shades;
}

std::string CursorTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The colours as one sequence, from a reset, so that no brightness stands over from before.
std::string ColourSequence(int foreground, int background) {
  std::string sequence = "\x1b[0;";
  if (foreground >= 8) sequence += "1;";
  return sequence + std::to_string(30 + AnsiColourOfPc[foreground & 7]) + ";" +
         std::to_string(40 + AnsiColourOfPc[background & 7]) + "m";
}

// Each text is composed whole and written with one console write.
void ShowText(const FormText& text) {
  std::string out;
  if (text.Column > 0) out += CursorTo(text.Column, text.Row);
  out += ColourSequence(text.Colour, FormBackground) + text.Text;
  if (text.NewLine) out += "\r\n";
  ConsoleWrite(out);
}

// "(1)-QBBS/RA" and its neighbours, the digits in yellow, each followed by its separator.
std::vector<FormText> TypeList(int row, std::size_t first, std::vector<std::string_view> after) {
  std::vector<FormText> texts;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const BbsTypeEntry& type = BbsTypes[first + i];
    texts.push_back({i == 0 ? 11 : 0, row, White, "("});
    texts.push_back({0, row, Yellow, std::string(type.Digit)});
    texts.push_back({0, row, White, ")-" + std::string(type.Listed) + std::string(after[i])});
  }
  return texts;
}

FormText Prompt(const std::string& text) {
  return {PromptColumn, 12, White, Padded(text, FieldEnd - PromptColumn + 1), true};
}

std::vector<Question> Questions() {
  using Answers = ConfigAnswersFields;
  std::vector<FormText> typeTexts = {
      Prompt("Select your BBS userfile type from the list below: " + Shades(1))};
  for (const FormText& text : TypeList(14, 0, {"  ", "    ", " ", " "})) typeTexts.push_back(text);
  for (const FormText& text : TypeList(15, 4, {" ", " ", " ", ""})) typeTexts.push_back(text);
  typeTexts.push_back({12, 16, Yellow, "Note"});
  typeTexts.push_back({0, 16, Black, ": If you do not run one of these BBS types you must"});
  typeTexts.push_back(
      {12, 17, Black, "use a converter to create one of the above Userfiles.", true});

  return {
      {typeTexts,
       {{63, 12, "Select your BBS userfile type from the list below: ", &Answers::BbsType,
         CheckBbsType, "the BBS type must be 1 to 8"}}},
      {{
           Prompt("Enter node number this config file will be used for: " + Shades(1)),
           {10, 14, Black, Padded("    Valid node numbers are 1 through 9. Enter the NODE", 58),
            true},
           {10, 15, Black, Padded("    NUMBER ONLY. Repeat tolvset for each node and", 58), true},
           {10, 16, Black, Padded("    change this number, comport, userfile, accordingly.", 58),
            true},
           {12, 17, White, Padded("   Please read the README for full details on this.", 54), true},
       },
       {{65, 12, "Enter node number this config file will be used for: ", &Answers::Node, CheckNode,
         "the node number must be 1 to 9"}}},
      {{
           Prompt("Enter path to userfile: " + Shades(30)),
           {14, 14, White, Padded("   Example: \"C:\\RA\"    --> path to Dorinfo1.def", 52), true},
           {12, 15, Black, Padded("I need PATH ONLY to the userfile written by your BBS", 55),
            true},
           {12, 16, Black, Padded("Software. Please read the section in the README on", 55), true},
           {12, 17, Black, Padded("\"tolvset\" for more information if you are not sure.", 55),
            true},
       },
       {{36, 12, "Enter path to userfile: ", &Answers::Directory}}},
      {{
           Prompt("Please Enter the ComPort you are using [COM1-COM4]: " + Shades(1)),
           {12, 14, White, Padded("      Tolvex has support for Com1 through Com4", 56), true},
           {12, 15, White, Padded("      Enter only the number. [1, 2, 3, or 4]", 55), true},
           {12, 16, White, Padded("", 55), true},
           {12, 17, White, Padded("", 55), true},
       },
       {{64, 12, "Please Enter the ComPort you are using [COM1-COM4]: ", &Answers::Port, CheckPort,
         "the port must be 1 to 4 (or COM1 to COM4)"}}},
      {{
           Prompt("If you lock your ComPort enter locked rate here: " + Shades(5)),
           {12, 14, White, "Since locked bauds usually use modem buffers which can", true},
           {12, 15, White, "cause action problems on slower modems I suggest you do", true},
           {12, 16, White, Padded("not lock it. However, if you must lock it for the game", 55),
            true},
           {12, 17, White, Padded("to work, put your locked rate above. Else, hit Enter", 53),
            true},
       },
       {{61, 12, "If you lock your ComPort enter locked rate here: ", &Answers::LockedRate,
         CheckLockedRate, "the locked rate must be a number, or empty for none"}}},
      {{
           Prompt("Enter Full Path and FileName of Bulletins to create:"),
           {12, 14, White, "  ANSI Bulletin:  " + Shades(36) + "  ", true},
           {12, 15, Yellow, Padded("        Example:  C:\\RA\\TXTFILES\\DADAVE.ANS", 58), true},
           {12, 16, White, "  ASCII Bulletin: " + Shades(36) + "  ", true},
           {12, 17, Yellow, Padded("        Example : C:\\RA\\TXTFILES\\DADAVE.ASC", 58), true},
       },
       {{30, 14, "ANSI Bulletin:  ", &Answers::AnsiBulletin},
        {30, 16, "ASCII Bulletin: ", &Answers::AsciiBulletin}}},
  };
}

// One line of the transcript. Its output is all a script's run shows; a transcript that cannot
// be written ends the program as a failed console write does.
void WriteTranscriptLine(const std::string& line) {
  if (!WriteStandardOutput(line + "\n")) EndProgram(LinuxErrorNumber(errno));
}

// The screen scrolled away in light grey on black, as the program leaves it, with the cursor
// at the start of the last row that the sysop's terminal shows (row 24 on a terminal that
// keeps 80x24), where the closing line stays in sight.
void ScrollScreenAway() {
  ConsoleWrite(ColourSequence(7, 0));
  for (int i = 0; i < ScreenRows; ++i) ConsoleWrite(CursorTo(1, ScreenRows) + "\r\n");
  ConsoleWrite(CursorTo(1, ConsoleRowsShown()));
}

// An ending before the file is written: the line on the scrolled-away screen, or in the
// transcript.
[[noreturn]] void EndWithNothingWritten(const std::string& message, int code) {
  if (Form.Scripted) {
    WriteTranscriptLine(message);
  } else {
    ScrollScreenAway();
    ConsoleWrite(message);
  }
  EndProgram(code);
}

// The answer as the file keeps it: a byte-order mark that an editor put at the start of a
// script is no part of it, and the form's code page 437 characters become UTF-8, the bytes
// that a script written on this system gives for the same answer.
std::string StoredAnswer(std::string answer) {
  constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
  if (Form.FirstAnswer && Form.Scripted && answer.starts_with(ByteOrderMark))
    answer.erase(0, ByteOrderMark.size());
  Form.FirstAnswer = false;
  return Form.Scripted ? answer : Cp437TextToUtf8(answer);
}

// The form's refusal of an answer, on the backdrop below the window, until a good answer
// takes it away again.
void ShowRefusal(std::string_view rule) {
  const std::string message = "Not taken: " + std::string(rule) + ".";
  ConsoleWrite(CursorTo(8, RefusalRow) + ColourSequence(White, 4) + " " + Padded(message, 62));
  Form.RefusalShown = true;
}

void ClearRefusal() {
  if (!Form.RefusalShown) return;
  std::string backdrop;
  for (int column = 1; column <= ScreenColumns; ++column) backdrop += "░"_cp437;
  ConsoleWrite(CursorTo(1, RefusalRow) + ColourSequence(White, Blue) + backdrop);
  Form.RefusalShown = false;
}

// One answer read, and kept once it meets its rule. The form asks again for an answer the
// door would refuse; a script, which cannot be asked, ends with nothing written.
void AskForAnswer(const Question& question, const AnswerField& field) {
  while (true) {
    if (!Form.Scripted)
      ConsoleWrite(CursorTo(field.Column, field.Row) + ColourSequence(Black, FormBackground));
    std::optional<std::string> answer = ReadConsoleLine(FieldEnd - field.Column + 1);
    if (!answer)
      EndWithNothingWritten("Tolvset ended before the last answer: nothing was written.",
                            InputEndedCode);
    std::string stored = StoredAnswer(*answer);
    if (Form.Scripted) WriteTranscriptLine(std::string(field.Label) + stored);
    // A cut answer would name another folder or file than the one meant.
    if (LastLineCut())
      EndWithNothingWritten("An answer is longer than " + std::to_string(MaxLineLength) +
                                " characters: nothing was written.",
                            AnswerTooLongCode);
    std::optional<std::string> taken = field.Check ? field.Check(stored) : stored;
    if (taken) {
      Form.Answers.*field.Answer = *taken;
      if (field.Answer == &ConfigAnswersFields::Node) Form.TypedNode = *answer;
      ClearRefusal();
      return;
    }
    if (Form.Scripted)
      EndWithNothingWritten(
          "Refused \"" + stored + "\": " + std::string(field.Rule) + "; nothing was written.",
          AnswerRefusedCode);
    ShowRefusal(field.Rule);
    // The question again, which blanks the field.
    for (const FormText& text : question.Texts) ShowText(text);
  }
}

void AskQuestion(const Question& question) {
  if (!Form.Scripted) {
    for (const FormText& text : question.Texts) ShowText(text);
  }
  for (const AnswerField& field : question.Fields) AskForAnswer(question, field);
}

void ShowWriting() {
  if (Form.Scripted) return;
  ShowText({12, 12, Yellow, "   Writing "});
  ShowText({0, 12, Black, ConfigFileName(Form.TypedNode) + " "});
  ShowText({0, 12, Yellow, "with your information now...   "});
  for (int row = 14; row <= 17; ++row) ShowText({12, row, Yellow, Padded("", 55), true});
}

void WriteConfigFile() {
  const std::string path = ConfigFileName(Form.Answers.Node);
  // A configuration that the sysop made read-only is left as it is, and the sysop is told.
  if (int error = ReplaceWritableFile(path, ComposeConfigFile(Form.Answers))) {
    if (Form.Scripted) {
      WriteTranscriptLine(FileErrorText(error, path));
      EndProgram(LinuxErrorNumber(error));
    }
    ScrollScreenAway();
    ReportFileError(error, path);
  }
}

void ShowEnding() {
  std::string written =
      ConfigFileName(Form.Scripted ? Form.Answers.Node : Form.TypedNode) + " Written Successfully";
  if (Form.Scripted) {
    WriteTranscriptLine(written);
    return;
  }
  ShowText({25, 16, Blue, written, true});
  Delay(2000);
  ScrollScreenAway();
  ConsoleWrite("Thanks for Playing Tolvex");
}

}  // namespace

std::string ConfigFileName(const std::string& node) {
  return "tolvex" + node + ".cfg";
}

std::string ComposeConfigFile(const ConfigAnswersFields& answers) {
  std::string directory = answers.Directory;
  // The DOS rule, with the separator of this system beside it: a directory that ends in
  // neither gets a backslash, which the door reads as a separator.
  if (directory.empty() || (directory.back() != '\\' && directory.back() != '/')) directory += '\\';
  std::string dropFileLine = directory;
  for (const BbsTypeEntry& type : BbsTypes) {
    if (answers.BbsType == type.Digit)
      dropFileLine = answers.BbsType + " " + directory + std::string(type.DropFile);
  }
  const std::string lines[] = {
      "COM" + answers.Port,
      answers.LockedRate.empty() ? "NO" : answers.LockedRate,
      dropFileLine,
      answers.AnsiBulletin.empty() ? "DaDave.ans" : answers.AnsiBulletin,
      answers.AsciiBulletin.empty() ? "DaDave.asc" : answers.AsciiBulletin,
  };
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

void RunConfigForm() {
  Form = FormState();
  Form.Scripted = !KeyboardAnswers();
  if (!Form.Scripted) {
    ConsoleClear(MakeAttribute(7, 0));
    for (std::string_view piece : ConfigBackground) ConsoleWrite(piece);
    ConsoleWrite(ColourSequence(White, FormBackground));
  }
  for (const Question& question : Questions()) AskQuestion(question);
  ShowWriting();
  WriteConfigFile();
  ShowEnding();
}
