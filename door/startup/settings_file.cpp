// The settings file's one reader. It is read afresh whenever a setting is needed, so that the
// door keeps no state of it and a sysop's change counts from the next use on.
#include "door/startup/settings_file.h"

#include <cerrno>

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

std::vector<SettingsSection> ReadSettingsSections(std::string_view text) {
  std::vector<SettingsSection> sections(1);
  // A file saved by a Windows editor may begin with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (const std::string& line : SplitTextLines(text, std::string::npos)) {
    const std::string_view entry = Trimmed(line);
    if (entry.empty() || entry[0] == ';' || entry[0] == '#') continue;
    if (entry[0] == '[') {
      const bool closed = entry.size() >= 2 && entry.back() == ']';
      sections.push_back({Lowered(closed ? entry.substr(1, entry.size() - 2) : entry), {}});
      continue;
    }
    const std::size_t equals = entry.find('=');
    SettingsEntry setting;
    setting.Key = Lowered(Trimmed(entry.substr(0, equals)));
    if (equals != std::string_view::npos)
      setting.Value = std::string(Trimmed(entry.substr(equals + 1)));
    setting.Written = std::string(entry);
    sections.back().Entries.push_back(setting);
  }
  return sections;
}

SettingsFile ReadSettingsFile() {
  SettingsFile file;
  const std::string path = ResolveDosPath(SettingsFileName);
  std::optional<std::string> text = ReadFileStart(path, SettingsFileMost);
  if (!text) {
    if (errno != ENOENT) {
      file.FoundPath = path;
      file.Error = errno;
    }
    return file;
  }
  file.FoundPath = path;
  file.Sections = ReadSettingsSections(*text);
  return file;
}
