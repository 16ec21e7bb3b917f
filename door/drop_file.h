// The drop-file reader: the caller's name, speed, minutes and ANSI setting from the file that
// the BBS wrote, in any of seven layouts.
#pragma once

#include <string>

struct CallerInfoFields {
  std::string FirstName;
  std::string LastName;
  std::string SpeedText;        // four characters; "0 BA" is a local caller
  std::string TimeAllowedText;  // minutes allowed
  std::string AnsiFlag;         // "0": the terminal shows no ANSI
};

extern CallerInfoFields CallerInfo;
// The caller sits at the local console: nothing goes to or comes from the line.
extern bool LocalMode;

void ReadDropFile();
