// The settings file, tolvex.ini in the door's directory, as one reader reads it for every part
// of the door: "key = value" lines grouped by section. A line that starts with ";" or "#" is a
// comment; section names and keys are read in any letter case; a value is the rest of its line
// without the blanks around it. Each part takes its own section: the board's settings are the
// lines outside the sections another part owns ([league]), the league's its [league] section.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* SettingsFileName = "tolvex.ini";
// The section of the league's settings, in small letters; the board's reader leaves it alone.
inline constexpr const char* LeagueSectionName = "league";

struct SettingsEntry {
  std::string Key;                   // in small letters
  std::optional<std::string> Value;  // nothing when the line has no "="
  std::string Written;               // the line as written, without the blanks around it
};

struct SettingsSection {
  // In small letters, without its brackets; "" for the lines before the first section line. A
  // section line without its closing bracket keeps its whole text, so it names no known section.
  std::string Name;
  std::vector<SettingsEntry> Entries;
};

// The sections of a file's text in the file's order, the unnamed one first (and there even when
// it holds nothing); a section named twice is there twice.
std::vector<SettingsSection> ReadSettingsSections(std::string_view text);

struct SettingsFile {
  std::optional<std::string> FoundPath;  // the file as found in the door's directory
  int Error = 0;                         // the error number when it is there but unreadable
  std::vector<SettingsSection> Sections;
};
// The settings file of the current directory (found in any letter case); no file is no
// sections.
SettingsFile ReadSettingsFile();
