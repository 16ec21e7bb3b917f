// The drop-file reader: the caller's name, speed, minutes and ANSI setting from the file that
// the BBS wrote, in any of eight layouts, and the caller's connection where the file names one.
#pragma once

#include <string>

struct CallerInfoFields {
  std::string FirstName;
  std::string LastName;
  std::string SpeedText;        // four characters; "0 BA" is a local caller
  std::string TimeAllowedText;  // minutes allowed
  std::string AnsiFlag;         // "0": the terminal shows no ANSI
};

// The connection as DOOR32.SYS names it. Hosts fill it inconsistently, so it is only a claim:
// whoever chooses the line checks the handle before trusting it.
struct DropFileConnectionFields {
  bool Named = false;      // the file gave a comm type
  long long CommType = 0;  // 0 local, 1 serial, 2 telnet
  long long Handle = -1;   // the descriptor of the caller's connection
};

extern CallerInfoFields CallerInfo;
extern DropFileConnectionFields DropFileConnection;
// The caller sits at the local console: nothing goes to or comes from the line.
extern bool LocalMode;

void ReadDropFile();
