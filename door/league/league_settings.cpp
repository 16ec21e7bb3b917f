// The [league] section's keys: numbers and paths, and the faults that keep the exchange from
// running.
#include "door/league/league_settings.h"

#include <cstddef>
#include <optional>

#include "door/league/league_packet.h"
#include "door/league/league_roster.h"

namespace {

// A whole number from 1 to 32767 written in decimal digits, or nothing.
std::optional<int> SmallNumber(std::string_view text) {
  // A leading zero is refused, so "0" and "007" both fail and a field of 0 can stand for not set.
  // Five digits are at most 99999, which fits an int.
  if (text.empty() || text.size() > 5 || text[0] == '0') return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 32767) return std::nullopt;
  return value;
}

// Applies one key to the settings. A key given again overrides its earlier value, except inbound,
// where each one adds a folder. A key that matches none of the names changes nothing.
void TakeSetting(LeagueSettings& settings, const std::string& key, std::string_view value) {
  auto number = [&](int& into) {
    // A bad number leaves the field as it was and records the fault. Only the first fault is kept,
    // so a later one cannot hide it.
    if (std::optional<int> n = SmallNumber(value)) {
      into = *n;
    } else if (settings.Problem.empty()) {
      settings.Problem = key + " is not a number from 1 to 32767: " + std::string(value);
    }
  };
  auto path = [&](std::string& into) {
    // An empty value keeps what is there: an empty "log" leaves "league.log" in place.
    if (!value.empty()) into = std::string(value);
  };
  if (key == "board") number(settings.Board);
  if (key == "league") number(settings.League);
  if (key == "roster") path(settings.Roster);
  if (key == "key") path(settings.SecretKey);
  if (key == "coordinator") {
    // Unlike an empty path, an empty coordinator value is a fault, as it does not make 32 bytes.
    std::optional<std::string> bytes = BytesOfHex(value);
    if (bytes && bytes->size() == PublicKeyBytes) {
      settings.CoordinatorKey = *bytes;
    } else if (settings.Problem.empty()) {
      settings.Problem = "coordinator is not a public key of 64 hex digits: " + std::string(value);
    }
  }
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

// Both readers below end here. Several sections of the league's name are merged in their order, as
// if they were one.
LeagueSettings LeagueSettingsOf(const std::vector<SettingsSection>& sections) {
  LeagueSettings settings;
  for (const SettingsSection& section : sections) {
    if (section.Name != LeagueSectionName) continue;
    settings.Configured = true;
    for (const SettingsEntry& entry : section.Entries)
      if (entry.Value) TakeSetting(settings, entry.Key, *entry.Value);
  }
  // Without the section nothing is missing, so the checks below must not run and report a problem
  // for a board in no league.
  if (!settings.Configured) return settings;
  // From here on each check runs only while no problem is recorded, so a value out of form is
  // reported ahead of a key that is missing.
  if (settings.Problem.empty() && settings.Board == 0) settings.Problem = "board is not set";
  if (settings.Problem.empty() && settings.League == 0) settings.Problem = "league is not set";
  // Together with the next check this leaves exactly one of the two ways out set in a section
  // without a problem.
  if (settings.Problem.empty() && settings.Outbound.empty() && settings.FileBox.empty())
    settings.Problem = "neither outbound nor filebox is set";
  if (settings.Problem.empty() && !settings.Outbound.empty() && !settings.FileBox.empty())
    settings.Problem = "outbound and filebox are both set: a board sends one way";
  if (settings.Problem.empty() && settings.Inbound.empty()) settings.Problem = "inbound is not set";
  return settings;
}

}  // namespace

LeagueSettings ReadLeagueSettings(std::string_view iniText) {
  return LeagueSettingsOf(ReadSettingsSections(iniText));
}

LeagueSettings LoadLeagueSettings() {
  SettingsFile file = ReadSettingsFile();
  // An unreadable file gives the defaults with Configured false and no Problem, just as a file
  // without the section does.
  if (file.Error != 0) return {};
  return LeagueSettingsOf(file.Sections);
}
