// The node's shared values: the door's options and the node configuration, read at start-up
// and only read afterwards. A data header: values and types only, readable from any folder, and
// defined in door/startup/comm_values.cpp, so that a reader needs none of the modules that set
// them. Each value is set by the module named above it, whose Reset... procedure gives it its
// start-up value again.
#pragma once

#include <optional>
#include <string>

// Set by door/startup/door_options.

enum class LineKind {
  Configured,  // the node's COM port, or the connection a DOOR32.SYS names
  StandardIo,  // the caller is on the door's standard input and output
  Socket,      // the caller is on an inherited socket
};

struct DoorOptionFields {
  LineKind Line = LineKind::Configured;
  int SocketDescriptor = -1;  // with LineKind::Socket
  bool Telnet = false;        // the line speaks telnet
  bool Utf8 = false;          // the caller's terminal speaks UTF-8 rather than code page 437
  std::optional<std::string> DropFilePath;  // in place of the configured one, at full length
  bool Check = false;                       // report what the node would do, and start no visit
};

extern DoorOptionFields DoorOptions;

// Kept by door/startup/node_config; the main program sets NodeText from the command line.

struct NodeConfigFields {
  std::string PortName;    // "COM1".."COM4"
  std::string LockedRate;  // "1200".."38400", or "NO"
  std::string BbsType;     // "1".."8"
  std::string DropFilePath;
  std::string AnsiBulletinPath;
  std::string AsciiBulletinPath;
};

extern NodeConfigFields NodeConfig;
// The node as given on the command line, character for character.
extern std::string NodeText;
