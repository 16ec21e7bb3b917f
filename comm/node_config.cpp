// The node configuration file and the door's start-up on it: the file's five lines into
// NodeConfig, the caller's drop file, and the serial port of a remote caller.
#include "comm/node_config.h"

#include <algorithm>
#include <vector>

#include "comm/caller_line.h"
#include "comm/com_port.h"
#include "door/drop_file.h"
#include "door/terminal_output.h"
#include "platform/files.h"
#include "platform/platform.h"

NodeConfigFields NodeConfig;
std::string NodeText;

namespace {

[[noreturn]] void ReportMissingConfig() {
  PlayTone(1800, 75);
  PlayTone(1400, 75);
  // No port is open yet: the report is for the sysop's screen alone.
  ConsoleClear(MakeAttribute(13, 0));
  constexpr std::uint8_t White = MakeAttribute(15, 0);
  int row = ConsolePutLine(
      1, White, "Error #1...\"Tolvex" + NodeText + ".cfg\" bad or missing! Please check");
  ConsolePutLine(
      row, White,
      "for Tolvex" + NodeText + ".cfg in the current path and/or run \"Tolvset.exe\" first.");
  EndSession();
}

// The caller's speed as a port rate. The speed text keeps four characters, so a rate above
// 9999 arrives as its first four digits; those of the usual modem rates are widened again.
// 1200 and 2400 are rates of their own and stay as they are.
std::uint16_t RateOfSpeed(std::string_view speedText) {
  long long rate = std::clamp<long long>(NumberOf(speedText), 0, UINT16_MAX);
  constexpr long long Truncated[] = {1440, 1680, 1920, 2160, 2640, 2880, 3120, 3360, 3840, 5760};
  if (std::find(std::begin(Truncated), std::end(Truncated), rate) != std::end(Truncated))
    rate *= 10;
  return static_cast<std::uint16_t>(rate);
}

// The node's five lines into NodeConfig, the options' drop file in place of the configured one.
void ReadNodeConfigFile() {
  // The door's own file: its name is opened as written, in the current directory only.
  std::optional<std::string> text = ReadWholeFile("tolvex" + NodeText + ".cfg");
  if (!text) ReportMissingConfig();
  const std::vector<std::string> lines = SplitTextLines(*text);
  NodeConfig.PortName = CharactersOf(LineAt(lines, 1), 1, 4);
  NodeConfig.LockedRate = CharactersOf(LineAt(lines, 2), 1, 5);
  NodeConfig.BbsType = CharactersOf(LineAt(lines, 3), 1, 1);
  NodeConfig.DropFilePath = CharactersOf(LineAt(lines, 3), 3, 52);
  // A BBS passes the drop file's path in full, however long; the type stays the node's.
  if (DoorOptions.DropFilePath) NodeConfig.DropFilePath = *DoorOptions.DropFilePath;
  NodeConfig.AnsiBulletinPath = CharactersOf(LineAt(lines, 4), 1, 50);
  NodeConfig.AsciiBulletinPath = CharactersOf(LineAt(lines, 5), 1, 50);
}

// The remote caller's port. The result is not examined: a port that did not open shows no
// carrier, and the first output to the caller ends the visit through the carrier-loss log.
void OpenCallersPort() {
  std::uint16_t port = ChoosePort(NodeConfig.PortName);
  // A line that the BBS handed over stands behind the node's port, or behind COM1 when the
  // node names none.
  if (port == 0 && CallerLineHandedOver()) port = 1;
  if (port != 0) {
    std::uint16_t result = 0;
    ComOpen(port, result);
  }
}

// The line settings, the rate and empty rings. With no port open these change nothing, so a
// local caller's hardware is never touched.
void SetUpPort() {
  ComSetLine(0, 1);
  if (std::optional<std::uint16_t> rate =
          ChoosePortRate(NodeConfig.LockedRate, CallerInfo.SpeedText))
    ComSetBaud(*rate);
  ComResetRx();
  ComResetTx();
}

}  // namespace

std::uint16_t ChoosePort(std::string_view portName) {
  constexpr std::string_view Names[] = {"COM1", "COM2", "COM3", "COM4"};
  for (std::uint16_t port = 1; port <= 4; ++port) {
    if (portName == Names[port - 1]) return port;
  }
  return 0;
}

std::optional<std::uint16_t> ChoosePortRate(std::string_view lockedRate,
                                            std::string_view speedText) {
  constexpr std::pair<std::string_view, std::uint16_t> Locked[] = {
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
