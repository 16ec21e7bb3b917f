// The board's settings in tolvex.ini (door/startup/settings_file.h), for what the node's
// configuration has no line for. Without the file the door does as it always did. Its first
// setting is the web page of the standings:
//
//   ; comments start with ; or #
//   web_page = /var/www/bbs/tolvex.html
//
// The board's settings are the lines outside the [league] section, which is the league's alone:
// its keys are neither taken for the board's nor named as lines the door does not know. Any
// other [section] line is allowed and ignored, the lines under it read as the board's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "door/startup/settings_file.h"

struct DoorSettingsFields {
  std::optional<std::string> FoundPath;    // the file as found in the door's directory
  std::optional<std::string> WebPagePath;  // as written; a path, resolved the DOS way
  std::vector<std::string> UnknownKeys;    // lines the door does not know, as written
  int Error = 0;                           // the error number when the file is there but unreadable
};

// Reads the settings file of the current directory (in any letter case); no file is no
// settings.
DoorSettingsFields ReadDoorSettings();
// The settings of a file's text.
DoorSettingsFields ParseDoorSettings(const std::string& text);
