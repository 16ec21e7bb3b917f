// The node configuration file and the door's start-up on it: the file's five lines into
// NodeConfig, the caller's drop file, and the serial port of a remote caller.
#include "door/startup/node_config.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "door/caller/terminal_output.h"
#include "door/serial/com_port.h"
#include "door/startup/caller_line.h"
#include "door/startup/drop_file.h"
#include "door/startup/node_refusal.h"
#include "platform/files/files.h"
#include "platform/line/handed_line.h"
#include "platform/seam/platform.h"
#include "platform/text/text_lines.h"

namespace {

std::string ConfigName() {
  return NodeConfigName();
}

// The report of a configuration that is not right: two tones and the lines on a cleared local
// screen, then the refusal.
[[noreturn]] void RefuseConfig(const std::vector<std::string>& report, const std::string& cause) {
  PlayTone(1800, 75);
  PlayTone(1400, 75);
  ConsoleClear(MakeAttribute(13, 0));
  int row = 1;
  for (const std::string& line : report) row = ConsolePutLine(row, MakeAttribute(15, 0), line);
  RefuseNode(cause);
}

[[noreturn]] void RefuseMissingConfig() {
  RefuseConfig({"Error #1...\"" + ConfigName() + "\" bad or missing! Please check",
                "for " + ConfigName() + " in the current path and/or run \"tolvset\" first."},
               "no " + ConfigName() + " in the door's directory");
}

// Line 3's type is the drop file's layout: without one the door would read no drop file and
// admit a caller without a name, whose record every later nameless caller would share.
void RefuseUnknownBbsType() {
  if (BbsTypeKnown()) return;
  RefuseConfig({"Error #3 - line 3 of " + ConfigName() +
                " names no BBS type 1 to 8. Run \"tolvset\" again."},
               "line 3 of " + ConfigName() + " names no BBS type 1 to 8");
}

// The caller's speed as a port rate, trailing blanks ignored ("300 " of "300 BAUD"). The speed
// text keeps four characters, so a rate above 9999 arrives as its first four digits; those of
// the rates above 9999 are widened again. 1200, 2400, 4800, 7200 and 9600 are rates of their
// own and stay as they are.
std::uint32_t RateOfSpeed(std::string_view speedText) {
  while (!speedText.empty() && speedText.back() == ' ') speedText.remove_suffix(1);
  long long rate = std::clamp<long long>(NumberOf(speedText), 0, UINT16_MAX);
  constexpr std::pair<long long, std::uint32_t> Truncated[] = {
      {1440, 14400}, {1680, 16800},  {1920, 19200},  {2160, 21600},  {2640, 26400},
      {2880, 28800}, {3120, 31200},  {3360, 33600},  {3840, 38400},  {5760, 57600},
      {7680, 76800}, {1152, 115200}, {2304, 230400}, {4608, 460800}, {9216, 921600}};
  for (const auto& [text, widened] : Truncated) {
    if (rate == text) return widened;
  }
  return static_cast<std::uint32_t>(rate);
}

// The node's five lines into NodeConfig, the options' drop file in place of the configured one.
void ReadNodeConfigFile() {
  // Found in any letter case, as the drop files are: a sysop may well name it Tolvex1.cfg.
  const std::string path = ResolveDosPath(ConfigName());
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    // No file is the designed refusal; any other failure (no descriptor left, no permission, a
    // disk error) is a fault of the system, reported with its number.
    int error = errno;
    if (error == ENOENT) RefuseMissingConfig();
    RefuseNodeForFileError(error, path);
  }
  TakeNodeConfigText(*text);
  RefuseUnknownBbsType();
}

}  // namespace

void TakeNodeConfigText(const std::string& text) {
  // The paths are kept whole, however long: what tolvset wrote is what the door uses.
  const std::vector<std::string> lines = SplitTextLines(text, std::string::npos);
  NodeConfig.PortName = CharactersOf(LineAt(lines, 1), 1, 4);
  NodeConfig.LockedRate = CharactersOf(LineAt(lines, 2), 1, 5);
  NodeConfig.BbsType = CharactersOf(LineAt(lines, 3), 1, 1);
  NodeConfig.DropFilePath = CharactersOf(LineAt(lines, 3), 3, std::string::npos);
  // A BBS passes the drop file's path in full, however long; the type stays the node's.
  if (DoorOptions.DropFilePath) NodeConfig.DropFilePath = *DoorOptions.DropFilePath;
  NodeConfig.AnsiBulletinPath = LineAt(lines, 4);
  NodeConfig.AsciiBulletinPath = LineAt(lines, 5);
}

namespace {

// The remote caller's port. The result is not examined: a port that did not open shows no
// carrier, and the first output to the caller ends the visit through the carrier-loss log. A
// line that the BBS handed over but that the door may not open anew (a pty of another user) is
// the file error it is, not a caller who hung up at once.
void OpenCallersPort() {
  std::uint16_t port = ChoosePort(NodeConfig.PortName);
  // A line that the BBS handed over stands behind the node's port, or behind COM1 when the
  // node names none.
  if (port == 0 && CallerLineHandedOver()) port = 1;
  if (port != 0) {
    std::uint16_t result = 0;
    TakeHandedLineRefusal();
    ComOpen(port, result);
    HandedLineRefusal refusal = TakeHandedLineRefusal();
    if (refusal.Error != 0) ReportFileError(refusal.Error, refusal.Path);
  }
}

// The line settings, the rate and empty rings. With no port open these change nothing, so a
// local caller's hardware is never touched.
void SetUpPort() {
  ComSetLine(0, 1);
  if (std::optional<std::uint32_t> rate =
          ChoosePortRate(NodeConfig.LockedRate, CallerInfo.SpeedText))
    ComSetBaud(*rate);
  ComResetRx();
  ComResetTx();
}

}  // namespace

std::string NodeConfigName() {
  return "tolvex" + NodeText + ".cfg";
}

bool BbsTypeKnown() {
  const std::string& type = NodeConfig.BbsType;
  return type.size() == 1 && type[0] >= '1' && type[0] <= '8';
}

std::uint16_t ChoosePort(std::string_view portName) {
  constexpr std::string_view Names[] = {"COM1", "COM2", "COM3", "COM4"};
  for (std::uint16_t port = 1; port <= 4; ++port) {
    if (portName == Names[port - 1]) return port;
  }
  return 0;
}

std::optional<std::uint32_t> ChoosePortRate(std::string_view lockedRate,
                                            std::string_view speedText) {
  constexpr std::pair<std::string_view, std::uint32_t> Locked[] = {
      {"1200", 1200}, {"2400", 2400},   {"4800", 4800},
      {"9600", 9600}, {"19200", 19200}, {"38400", 38400}};
  for (const auto& [text, rate] : Locked) {
    if (lockedRate == text) return rate;
  }
  if (lockedRate == "NO") return RateOfSpeed(speedText);
  return std::nullopt;
}

void LoadNodeConfig() {
  ReadNodeConfigFile();
  ReadDropFile();
  // A nameless caller would be stored as a record that every later nameless caller shares.
  if (!CallerNamed()) ReportBadDropFile(NoCallerCause);
  // A line that the command line names is the caller's, whatever the drop file says: hosts
  // write a local mark for callers they hand over on standard input and output.
  LocalMode = CallerInfo.SpeedText == LocalMark && DoorOptions.Line == LineKind::Configured;
  if (!LocalMode) OpenCallersPort();
  SetUpPort();
}

void ResetNodeConfig() {
  NodeConfig = NodeConfigFields();
  NodeText.clear();
}
