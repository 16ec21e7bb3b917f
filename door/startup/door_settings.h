// The door's optional settings file, tolvex.ini in the door's directory, for what the node's
// configuration has no line for. Without it the door does as it always did. Its first setting
// is the web page of the standings:
//
//   ; comments start with ; or #, a [section] line is allowed and ignored
//   web_page = /var/www/bbs/tolvex.html
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* SettingsFileName = "tolvex.ini";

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
