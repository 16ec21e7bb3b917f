// The drop-file reader: CallerInfo from whichever of the eight BBS layouts the node is
// configured for.
#include "door/startup/drop_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "door/caller/terminal_output.h"
#include "door/startup/comm_values.h"
#include "door/startup/node_refusal.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "platform/text/cp437.h"
#include "platform/text/text_lines.h"

std::string DropFileCause(const std::string& cause) {
  return "the drop file " + ResolveDosPath(NodeConfig.DropFilePath) + " " + cause;
}

void ReportBadDropFile(const std::string& cause) {
  ConsoleClear(MakeAttribute(7, 0));
  PlayTone(1800, 75);
  PlayTone(1400, 75);
  constexpr std::uint8_t White = MakeAttribute(15, 0);
  int row = ConsolePutLine(
      1, White, "Error #2 - " + HarmlessText(NodeConfig.DropFilePath) + " invalid or missing. ");
  ConsolePutLine(row, White, "Please check path given in tolvset");
  RefuseNode(DropFileCause(cause));
}

namespace {

using Lines = std::vector<std::string>;

// Whether a name holds no character: blanks and NULs only (a file the BBS is still writing, or
// one cut short by a full disk, holds no more).
bool NoName(const std::string& name) {
  return name.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos;
}

// The name on one line: what stands before the first blank is the first name, up to kept
// characters after it the last name.
void SplitOneLineName(const std::string& line, std::size_t kept) {
  std::size_t blank = line.find(' ');
  if (blank == std::string::npos) {
    CallerInfo.FirstName.clear();
    CallerInfo.LastName = line.substr(0, kept);
    return;
  }
  CallerInfo.FirstName = line.substr(0, blank);
  CallerInfo.LastName = line.substr(blank + 1, kept);
}

// The name in a fixed field: the first name ends at the first blank, the last name at the
// first pair of blanks; without such a pair there is no last name. The record pads the field
// with NULs as well as with blanks.
void SplitFieldName(std::string field) {
  std::replace(field.begin(), field.end(), '\0', ' ');
  std::size_t blank = field.find(' ');
  std::size_t pair = field.find("  ");
  CallerInfo.FirstName.clear();
  CallerInfo.LastName.clear();
  if (blank == std::string::npos) return;
  CallerInfo.FirstName = field.substr(0, blank);
  if (pair != std::string::npos && pair > blank)
    CallerInfo.LastName = field.substr(blank + 1, pair - blank - 1);
}

void ReadDorinfo(const Lines& lines) {
  CallerInfo.SpeedText = CharactersOf(LineAt(lines, 5), 1, 4);
  CallerInfo.FirstName = CharactersOf(LineAt(lines, 7), 1, 15);
  CallerInfo.LastName = CharactersOf(LineAt(lines, 8), 1, 15);
  CallerInfo.AnsiFlag = CharactersOf(LineAt(lines, 10), 1, 1);
  CallerInfo.TimeAllowedText = CharactersOf(LineAt(lines, 12), 1, 3);
}

void MarkLocalSpeed(std::string& speed, std::string_view localText) {
  if (speed == localText) speed = LocalMark;
}

// PCBoard's callers get half an hour, whatever their time on the board.
constexpr const char* PcBoardMinutes = "30";

// PCBOARD.SYS is a binary record: its positions count bytes from the start of the file,
// whatever they hold, so it is not read as lines.
void ReadPcBoard12(const std::string& record) {
  CallerInfo.SpeedText = CharactersOf(record, 11, 14);
  MarkLocalSpeed(CallerInfo.SpeedText, "Loca");
  SplitFieldName(CharactersOf(record, 15, 39));
  CallerInfo.AnsiFlag = CharactersOf(record, 57, 58);
  if (CallerInfo.AnsiFlag == "-1") CallerInfo.AnsiFlag = "1";
  CallerInfo.TimeAllowedText = PcBoardMinutes;
}

void ReadPcBoard14(const std::string& record) {
  CallerInfo.AnsiFlag = CharactersOf(record, 12, 12);
  CallerInfo.SpeedText = CharactersOf(record, 19, 22);
  MarkLocalSpeed(CallerInfo.SpeedText, "Loca");
  SplitFieldName(CharactersOf(record, 85, 108));
  CallerInfo.TimeAllowedText = PcBoardMinutes;
}

void ReadCallinfo(const Lines& lines) {
  SplitOneLineName(LineAt(lines, 1), 15);
  // The speed comes as a code.
  constexpr const char* Speeds[] = {"2400", " 300", "1200", "9600", "1920", "3840"};
  const std::string code = LineAt(lines, 2);
  if (code.size() == 1 && code[0] >= '0' && code[0] <= '5')
    CallerInfo.SpeedText = Speeds[code[0] - '0'];
  CallerInfo.TimeAllowedText = CharactersOf(LineAt(lines, 5), 1, 4);
  CallerInfo.AnsiFlag = CharactersOf(LineAt(lines, 6), 1, 10);
  if (CharactersOf(LineAt(lines, 28), 1, 6) == "LOCAL") CallerInfo.SpeedText = LocalMark;
}

void ReadSfDoors(const Lines& lines) {
  SplitOneLineName(LineAt(lines, 2), 15);
  CallerInfo.SpeedText = CharactersOf(LineAt(lines, 5), 1, 4);
  MarkLocalSpeed(CallerInfo.SpeedText, "0");
  CallerInfo.TimeAllowedText = CharactersOf(LineAt(lines, 7), 1, 4);
  const std::string ansi = LineAt(lines, 10);
  if (ansi == "TRUE")
    CallerInfo.AnsiFlag = "1";
  else if (ansi == "FALSE")
    CallerInfo.AnsiFlag = "0";
}

void ReadDoorSys(const Lines& lines) {
  bool local = CharactersOf(LineAt(lines, 1), 1, 4) == "COM0";
  CallerInfo.SpeedText = CharactersOf(LineAt(lines, 2), 1, 4);
  // Some boards write the speed of a local call as a word instead of naming port COM0.
  if (local || CallerInfo.SpeedText == "Loca" || CallerInfo.SpeedText == "LOCA")
    CallerInfo.SpeedText = LocalMark;
  SplitOneLineName(LineAt(lines, 10), 15);
  CallerInfo.TimeAllowedText = CharactersOf(LineAt(lines, 19), 1, 4);
  CallerInfo.AnsiFlag = CharactersOf(LineAt(lines, 20), 1, 2);
  if (CallerInfo.AnsiFlag == "GR")
    CallerInfo.AnsiFlag = "1";
  else if (CallerInfo.AnsiFlag == "NG")
    CallerInfo.AnsiFlag = "0";
}

// Minutes from the seconds of chain.txt, which may carry any number of decimals: only the
// whole seconds count, and they are held wide enough for any number the line can give.
std::string MinutesOfSeconds(const std::string& seconds) {
  return std::to_string(NumberOf(seconds.substr(0, seconds.find('.'))) / 60);
}

void ReadChain(const Lines& lines) {
  SplitOneLineName(LineAt(lines, 2), 25);
  CallerInfo.AnsiFlag = CharactersOf(LineAt(lines, 14), 1, 1);
  bool local = LineAt(lines, 15) == "0";
  CallerInfo.TimeAllowedText = MinutesOfSeconds(LineAt(lines, 16));
  CallerInfo.SpeedText = CharactersOf(LineAt(lines, 20), 1, 4);
  if (local) CallerInfo.SpeedText = LocalMark;
}

// The most minutes the door takes from DOOR32.SYS: what the User Info box's four places show.
// A host that writes seconds there, or a negative number, must not wrap the time round.
constexpr long long MaxDoor32Minutes = 9999;

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

void ReadDoor32(const Lines& lines) {
  const std::string commType = LineAt(lines, 1);
  DropFileConnection.Named = !IsBlank(commType);
  DropFileConnection.CommType = NumberOf(commType);
  DropFileConnection.Handle = NumberOf(LineAt(lines, 2));
  CallerInfo.SpeedText = CharactersOf(LineAt(lines, 3), 1, 4);
  // Comm type 0 is a local caller, unless the command line names the caller's line: hosts write
  // 0 for callers they hand over on standard input and output too.
  if (DropFileConnection.Named && DropFileConnection.CommType == 0 &&
      DoorOptions.Line == LineKind::Configured)
    CallerInfo.SpeedText = LocalMark;
  // The caller is known to the other callers by the alias; a host without aliases leaves it
  // empty and gives the real name alone.
  const std::string alias = LineAt(lines, 7);
  SplitOneLineName(IsBlank(alias) ? LineAt(lines, 6) : alias, 25);
  CallerInfo.TimeAllowedText =
      std::to_string(std::clamp<long long>(NumberOf(LineAt(lines, 9)), 0, MaxDoor32Minutes));
  // Emulation 0 is plain ASCII: the caller is asked whether colours show. Every other
  // emulation shows ANSI.
  const std::string emulation = LineAt(lines, 10);
  if (!IsBlank(emulation)) CallerInfo.AnsiFlag = NumberOf(emulation) == 0 ? "0" : "1";
}

}  // namespace

void ReadDropFile() {
  const std::string& type = NodeConfig.BbsType;
  if (type.size() != 1 || type[0] < '1' || type[0] > '8') return;
  std::optional<std::string> content = ReadWholeFile(ResolveDosPath(NodeConfig.DropFilePath));
  if (!content) ReportBadDropFile(std::string("cannot be read: ") + std::strerror(errno));
  TakeDropFileText(*content);
}

void TakeDropFileText(const std::string& content) {
  const std::string& type = NodeConfig.BbsType;
  if (type.size() != 1 || type[0] < '1' || type[0] > '8') return;
  // Types 2 and 3 are binary records; the others are text.
  switch (type[0]) {
    case '1':
      ReadDorinfo(SplitTextLines(content));
      break;
    case '2':
      ReadPcBoard12(content);
      break;
    case '3':
      ReadPcBoard14(content);
      break;
    case '4':
      ReadCallinfo(SplitTextLines(content));
      break;
    case '5':
      ReadSfDoors(SplitTextLines(content));
      break;
    case '6':
      ReadDoorSys(SplitTextLines(content));
      break;
    case '7':
      ReadChain(SplitTextLines(content));
      break;
    case '8':
      ReadDoor32(SplitTextLines(content));
      break;
  }
}

bool CallerNamed() {
  return !NoName(CallerInfo.FirstName + CallerInfo.LastName);
}

void ResetDropFile() {
  CallerInfo = CallerInfoFields();
  DropFileConnection = DropFileConnectionFields();
}
