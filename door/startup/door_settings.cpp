// The board's settings taken from the settings file's sections: every section but the league's.
#include "door/startup/door_settings.h"

#include <string_view>

namespace {

DoorSettingsFields BoardSettingsOf(const std::vector<SettingsSection>& sections) {
  DoorSettingsFields settings;
  for (const SettingsSection& section : sections) {
    if (section.Name == LeagueSectionName) continue;
    for (const SettingsEntry& entry : section.Entries) {
      std::string_view value = entry.Value ? std::string_view(*entry.Value) : std::string_view();
      // One pair of quotes comes off, so "a b.html" becomes a b.html; the size check keeps a lone
      // quote from counting as both ends.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      // A web_page without a value, or with nothing between its quotes, goes to the unknown keys;
      // of several good ones the last wins.
      if (entry.Key == "web_page" && entry.Value && !value.empty()) {
        settings.WebPagePath = std::string(value);
      } else {
        settings.UnknownKeys.push_back(entry.Written);
      }
    }
  }
  return settings;
}

}  // namespace

DoorSettingsFields ParseDoorSettings(const std::string& text) {
  return BoardSettingsOf(ReadSettingsSections(text));
}

DoorSettingsFields ReadDoorSettings() {
  const SettingsFile file = ReadSettingsFile();
  DoorSettingsFields settings = BoardSettingsOf(file.Sections);
  // The path and the error number come from the file, not its text, so ParseDoorSettings leaves
  // both at their defaults.
  settings.FoundPath = file.FoundPath;
  settings.Error = file.Error;
  return settings;
}
