// What callers see of the league: its standings as a page of the door, reached from the high
// scores, and as the league's bulletins (ANSI, plain text and a web page).
#pragma once

#include <optional>
#include <string>

#include "door/league/league_settings.h"
#include "door/league/league_table.h"

// The league table at the settings' path, or nothing when there is none yet or it is out of
// form.
std::optional<LeagueTable> LoadLeagueTable(const LeagueSettings& settings);

// Shows the league's standings fifteen players to a page, then the boards ranked by their best
// players: "C" goes on, "A" (or "C" on the last page) returns.
void ShowLeagueStandings(const LeagueSettings& settings);

// The league's bulletins: the first fifteen players and the first boards, ANSI and plain text
// in code page 437 with CR LF; and every player and board as an HTML page in UTF-8, with
// writtenAt as its time of writing.
std::string LeagueAnsiBulletin(const LeagueTable& table, int league);
std::string LeaguePlainBulletin(const LeagueTable& table, int league);
std::string LeagueHtmlPage(const LeagueTable& table, int league, const std::string& writtenAt);
