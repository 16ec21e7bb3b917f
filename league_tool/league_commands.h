// The sysop's league commands, run in the door's folder: make this board's key, check the
// set-up, run the exchange, and (the coordinator) sign and send the roster. Each says what it
// did as plain lines on standard output and ends with an exit code for the event scheduler.
#pragma once

#include <string>

// The exit codes.
inline constexpr int LeagueDone = 0;
// The exchange ran, and refused a received packet or roster (logged, and set aside as
// NAME.bad).
inline constexpr int LeagueRefusedPacket = 1;
inline constexpr int LeagueUsageMistake = 2;
// The set-up is not complete: no [league] section, a roster, a key or a folder at fault.
inline constexpr int LeagueSetUpFault = 3;
// A file could not be read or written; nothing half-done is left behind.
inline constexpr int LeagueFileFault = 4;

// Writes a new key pair's secret to path (mode 0600, never over an existing file) and prints
// the public key for the roster.
int MakeLeagueKey(const std::string& path);
int CheckLeague();
int RunLeagueExchange();
// The coordinator's broadcast: signs the roster this board holds, with its version line, with
// the secret key at keyPath, which must be the [league] section's coordinator key, and sends it
// to every other board on it as a packet is sent.
int SignRoster(const std::string& keyPath);
