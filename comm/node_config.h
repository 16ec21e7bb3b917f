// The node configuration file "tolvex" + node + ".cfg" and the door's start-up on it: the
// caller's drop file is read and, for a remote caller, the serial port is set up.
#pragma once

#include <string>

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
