// The door's options after the node number: which line the caller is on when the BBS hands it
// over itself (standard input and output, or an inherited socket), telnet and UTF-8 on that
// line, and the drop file's path as the BBS passes it.
#pragma once

#include <optional>
#include <string>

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
};

extern DoorOptionFields DoorOptions;

// Reads the options that follow the node number (arguments 2 on) into DoorOptions: nothing when
// they are all good, else the one-line message for the first that is unknown or malformed.
std::optional<std::string> ReadDoorOptions(int argc, const char* const* argv);
