// The reader of the [league] section of tolvex.ini. Lines are "key = value", a ";" or "#" at a
// line's start makes it a comment, section names and keys are read in any letter case, and a
// value is the rest of its line without the blanks around it.
#include "door/league/league_settings.h"

#include <cstddef>
#include <optional>

#include "platform/files/files.h"

namespace {

// Settings files are a few lines; anything far larger is not one.
constexpr std::size_t MostSettingsBytes = 64 * 1024;

std::string_view Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

// A whole number from 1 to 32767 written in decimal digits, or nothing.
std::optional<int> SmallNumber(std::string_view text) {
  if (text.empty() || text.size() > 5 || text[0] == '0') return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 32767) return std::nullopt;
  return value;
}

void TakeSetting(LeagueSettings& settings, const std::string& key, std::string_view value) {
  auto number = [&](int& into) {
    if (std::optional<int> n = SmallNumber(value)) {
      into = *n;
    } else if (settings.Problem.empty()) {
      settings.Problem = key + " is not a number from 1 to 32767: " + std::string(value);
    }
  };
  auto path = [&](std::string& into) {
    if (!value.empty()) into = std::string(value);
  };
  if (key == "board") number(settings.Board);
  if (key == "league") number(settings.League);
  if (key == "roster") path(settings.Roster);
  if (key == "key") path(settings.SecretKey);
  if (key == "outbound") path(settings.Outbound);
  if (key == "filebox") path(settings.FileBox);
  if (key == "inbound" && !value.empty()) settings.Inbound.emplace_back(value);
  if (key == "spool") path(settings.Spool);
  if (key == "table") path(settings.Table);
  if (key == "log") path(settings.Log);
  if (key == "html") path(settings.Html);
  if (key == "ansi") path(settings.Ansi);
  if (key == "ascii") path(settings.Ascii);
}

}  // namespace

LeagueSettings ReadLeagueSettings(std::string_view iniText) {
  LeagueSettings settings;
  bool inLeague = false;
  while (!iniText.empty()) {
    std::size_t end = iniText.find('\n');
    std::string_view line = Trimmed(iniText.substr(0, end));
    iniText = end == std::string_view::npos ? std::string_view{} : iniText.substr(end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      inLeague = Lowered(line) == "[league]";
      settings.Configured = settings.Configured || inLeague;
      continue;
    }
    std::size_t equals = line.find('=');
    if (!inLeague || equals == std::string_view::npos) continue;
    TakeSetting(settings, Lowered(Trimmed(line.substr(0, equals))),
                Trimmed(line.substr(equals + 1)));
  }
  if (!settings.Configured) return settings;
  if (settings.Problem.empty() && settings.Board == 0) settings.Problem = "board is not set";
  if (settings.Problem.empty() && settings.League == 0) settings.Problem = "league is not set";
  if (settings.Problem.empty() && settings.Outbound.empty() && settings.FileBox.empty())
    settings.Problem = "neither outbound nor filebox is set";
  if (settings.Problem.empty() && !settings.Outbound.empty() && !settings.FileBox.empty())
    settings.Problem = "outbound and filebox are both set: a board sends one way";
  if (settings.Problem.empty() && settings.Inbound.empty()) settings.Problem = "inbound is not set";
  return settings;
}

LeagueSettings LoadLeagueSettings() {
  std::optional<std::string> text =
      ReadFileStart(ResolveDosPath(SettingsFileName), MostSettingsBytes);
  if (!text) return {};
  return ReadLeagueSettings(*text);
}
