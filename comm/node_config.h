// The node configuration file "tolvex" + node + ".cfg" and the door's start-up on it: the
// caller's drop file is read and, for a remote caller, the serial port is set up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct NodeConfigFields {
  std::string PortName;    // "COM1".."COM4"
  std::string LockedRate;  // "1200".."38400", or "NO"
  std::string BbsType;     // "1".."7"
  std::string DropFilePath;
  std::string AnsiBulletinPath;
  std::string AsciiBulletinPath;
};

extern NodeConfigFields NodeConfig;
// The node as given on the command line, character for character.
extern std::string NodeText;

void LoadNodeConfig();

// The port number that a port name opens, 1 to 4, or 0 when it names none of the four.
std::uint16_t ChoosePort(std::string_view portName);
// The rate the port is set to for a locked rate and the caller's speed, or nothing when the
// port keeps the rate it had.
std::optional<std::uint16_t> ChoosePortRate(std::string_view lockedRate,
                                            std::string_view speedText);
