// The web page of the standings, for the board's web site: last month's champion and this
// month's players in standings order, with the moment it was written, as one HTML5 page in
// UTF-8 in the board's colours, readable on a phone. Written where tolvex.ini's web_page says,
// crash-safe, at every store and by the standings tool; without the setting, nowhere.
#pragma once

#include <string>
#include <string_view>

#include "door/records/player_file.h"
#include "platform/seam/platform.h"

// The page for the standings, written at the date and time given. Every text from outside (the
// names, the dates, the champion's score) is made harmless, turned from code page 437 into
// UTF-8 and escaped for HTML.
std::string StandingsPage(const Standings& standings, const CalendarDate& date,
                          const TimeOfDay& time);

// Rewrites the page that the settings name with the standings, at the platform's clock, under
// the lock that the caller holds. 0, also when no page is named (nothing is written then), or
// the error number; path then names the file.
int WriteStandingsPage(const Standings& standings, std::string& path);
// After a store: the page rewritten under the exclusive lock, so that the pages of several
// nodes follow their stores in order; nothing without the setting. A failure ends the door
// with its error, as a bulletin's does.
void WriteStandingsPageAfterStore();
