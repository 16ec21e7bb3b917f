// The high-score screen and the two bulletins: last month's champion above the current month's
// standings, in file order.
#pragma once

#include <string>

#include "door/board/game_screens.h"
#include "door/records/player_file.h"

// The top of the high-score picture, rows 2 to 7; the list goes on rows 8 to 22.
extern const StoredScreen HighScoreHeader;

// Shows the standings fifteen to a page: "C" goes on, "A" (or "C" on the last page) returns.
void ShowHighScores();
// Rewrites the ANSI bulletin and then the plain-text one with the first fifteen players.
void WriteBulletins();
// The two bulletins' content for the standings: ANSI, and plain text, in code page 437 with
// CR LF, the first fifteen players below the champion.
std::string AnsiBulletin(const Standings& standings);
std::string PlainBulletin(const Standings& standings);
