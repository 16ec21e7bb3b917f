// The league's settings: the [league] section of tolvex.ini in the door's folder, read by the
// settings file's one reader (door/startup/settings_file.h). Every other section and every key
// this section does not know are left to their own readers; a folder without the file, or a
// file without the section, is a board in no league.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/startup/settings_file.h"

struct LeagueSettings {
  // The file holds a [league] section.
  bool Configured = false;
  // What is wrong with the section, empty when nothing is; a section with a problem is
  // configured, so that the exchange and the check can say what is wrong.
  std::string Problem;
  int Board = 0;
  int League = 0;
  std::string Roster = "roster.txt";
  std::string SecretKey = "league.key";
  // The coordinator's public key, the 32 bytes; empty when it is not set, and then no roster
  // broadcast is taken.
  std::string CoordinatorKey;
  // A Binkley-style outbound, a folder of file boxes, or both: where packets go out.
  std::string Outbound;
  std::string FileBox;
  // The mailer's inbound folders, read in turn.
  std::vector<std::string> Inbound;
  // Where this board's packets wait until the mailer takes them.
  std::string Spool = "league-out";
  std::string Table = "league.dat";
  std::string Log = "league.log";
  std::string Html = "league.html";
  std::string Ansi = "league.ans";
  std::string Ascii = "league.asc";
};

// The [league] section of an ini text.
LeagueSettings ReadLeagueSettings(std::string_view iniText);
// The [league] section of tolvex.ini in the current folder; not configured when the file is
// missing or cannot be read.
LeagueSettings LoadLeagueSettings();
