// The settings file: key = value lines, read afresh whenever a setting is needed, so that the
// door keeps no state of it and a sysop's change counts from the next store on.
#include "door/startup/door_settings.h"

#include <cerrno>
#include <string_view>

#include "platform/files/files.h"
#include "platform/text/text_lines.h"

namespace {

// The settings file is a few lines; a longer one is read this far.
constexpr std::size_t SettingsFileMost = 64 * 1024;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace

DoorSettingsFields ParseDoorSettings(const std::string& text) {
  DoorSettingsFields settings;
  std::string_view content = text;
  // A file saved by a Windows editor may begin with a byte-order mark.
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  for (const std::string& line : SplitTextLines(std::string(content), std::string::npos)) {
    const std::string_view entry = Trimmed(line);
    if (entry.empty() || entry[0] == ';' || entry[0] == '#' || entry[0] == '[') continue;
    const std::size_t equals = entry.find('=');
    const std::string key = Lowered(Trimmed(entry.substr(0, equals)));
    std::string_view value =
        equals == std::string_view::npos ? std::string_view() : Trimmed(entry.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (key == "web_page" && equals != std::string_view::npos && !value.empty()) {
      settings.WebPagePath = std::string(value);
    } else {
      settings.UnknownKeys.push_back(std::string(entry));
    }
  }
  return settings;
}

DoorSettingsFields ReadDoorSettings() {
  const std::string path = ResolveDosPath(SettingsFileName);
  std::optional<std::string> text = ReadFileStart(path, SettingsFileMost);
  if (!text) {
    DoorSettingsFields none;
    if (errno != ENOENT) {
      none.FoundPath = path;
      none.Error = errno;
    }
    return none;
  }
  DoorSettingsFields settings = ParseDoorSettings(*text);
  settings.FoundPath = path;
  return settings;
}
