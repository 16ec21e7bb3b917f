// The standings' web page: a fixed frame of markup and style around the table, each outside
// text escaped where it is put in.
#include "door/records/web_page.h"

#include <cstdio>

#include "door/caller/file_error_end.h"
#include "door/caller/terminal_output.h"
#include "door/records/player_state.h"
#include "door/startup/door_settings.h"
#include "platform/files/files.h"
#include "platform/text/cp437.h"
#include "platform/text/html_text.h"
#include "platform/text/text_lines.h"

namespace {

// The board's colours, as the PC's palette shows them: the high-score screen's blue bars, red
// places, yellow names, blue dates and white scores on black.
constexpr std::string_view PageStyle =
    "body{margin:0;background:#000;color:#aaa;font-family:\"DejaVu Sans Mono\",Consolas,"
    "monospace;font-size:1rem;line-height:1.4}"
    "main{max-width:42rem;margin:0 auto;padding:0.5rem}"
    "h1,h2{margin:0.5rem 0;padding:0.25rem 0.5rem;background:#00a;color:#fff;font-size:1.1rem}"
    "h1{color:#ff5;text-align:center;font-size:1.3rem}"
    "#champion p{margin:0.5rem;background:#aaa;color:#fff;padding:0.5rem;"
    "display:flex;flex-wrap:wrap;justify-content:space-between;gap:0.5rem}"
    "table{width:100%;border-collapse:collapse}"
    "th{color:#55f;text-align:left;padding:0.25rem}"
    "td{padding:0.25rem;overflow-wrap:anywhere}"
    "td.place{color:#f55;text-align:right}td.name{color:#ff5}td.date{color:#55f}"
    "td.score,th.score{color:#fff;text-align:right}"
    "footer{margin:0.75rem 0.5rem;color:#aaa;font-size:0.85rem}"
    "@media (max-width:30rem){td.date,th.date{display:none}}";

// Zeros go in at the front until the text is width characters long, so 7 at width 2 becomes "07";
// a value that is already wider is kept whole.
std::string Padded(int value, int width) {
  std::string text = std::to_string(value);
  while (static_cast<int>(text.size()) < width) text.insert(0, "0");
  return text;
}

// The text is made from the number ScoreOf returns, not from the record's own MonthScore
// characters, which is why the page can take it without HtmlTextOf.
std::string ScoreText(const PlayerRecord& record) {
  std::string score = std::to_string(ScoreOf(record));
  FormatThousands(score);
  return score;
}

}  // namespace

std::string StandingsPage(const Standings& standings, const CalendarDate& date,
                          const TimeOfDay& time) {
  const std::string isoDate =
      Padded(date.Year, 4) + "-" + Padded(date.Month, 2) + "-" + Padded(date.Day, 2);
  const std::string clock = Padded(time.Hour, 2) + ":" + Padded(time.Minute, 2);
  // The champion's two texts are cut before they are escaped, so a cut can't fall inside an HTML
  // entity. Thirteen characters just hold the largest 32-bit score, 2,147,483,647.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Tolvex Keno standings</title>\n<style>" +
      std::string(PageStyle) +
      "</style>\n</head>\n<body>\n<main>\n<h1>Tolvex Keno</h1>\n"
      "<section id=\"champion\">\n<h2>Last month's champion</h2>\n<p><span class=\"name\">" +
      HtmlTextOf(CharactersOf(standings.Champion.ChampionName, 1, NameCapacity)) +
      "</span> <span class=\"score\">" +
      HtmlTextOf(CharactersOf(standings.Champion.ChampionScore, 1, 13)) +
      "</span></p>\n</section>\n<section id=\"standings\">\n<h2>This month's standings</h2>\n";
  // A player file that could not be read and a table without records both end in the "No games"
  // sentence. The named empty vector lets the reference bind to either choice without copying the
  // table.
  const std::vector<PlayerRecord> none;
  const std::vector<PlayerRecord>& players = standings.Players ? *standings.Players : none;
  if (players.empty()) {
    page += "<p class=\"empty\">No games this month yet.</p>\n";
  } else {
    page +=
        "<table>\n<thead><tr><th class=\"place\">#</th><th class=\"name\">Player</th>"
        "<th class=\"date\">Last played</th><th class=\"score\">Score</th></tr></thead>\n"
        "<tbody>\n";
    // The rows keep the table's order, with no sorting here; place counts from 1, so place 1 is
    // players[0], and equal scores still get different places.
    for (std::size_t place = 1; place <= players.size(); ++place) {
      const PlayerRecord& record = players[place - 1];
      page += "<tr><td class=\"place\">" + std::to_string(place) + "</td><td class=\"name\">" +
              HtmlTextOf(record.Name) + "</td><td class=\"date\">" + HtmlTextOf(record.LastPlayed) +
              "</td><td class=\"score\">" + ScoreText(record) + "</td></tr>\n";
    }
    page += "</tbody>\n</table>\n";
  }
  page += "</section>\n<footer>Written <time datetime=\"" + isoDate + "T" + clock + "\">" +
          isoDate + " " + clock + "</time></footer>\n</main>\n</body>\n</html>\n";
  return page;
}

// The settings are read anew on each call. When they name no page, path is left as the caller
// passed it. The settings' error branch needs FoundPath to be set whenever Error is not 0.
int WriteStandingsPage(const Standings& standings, std::string& path) {
  const DoorSettingsFields settings = ReadDoorSettings();
  if (settings.Error != 0) {
    path = *settings.FoundPath;
    return settings.Error;
  }
  if (!settings.WebPagePath) return 0;
  // Set before the write, so that the caller can name the file if ReplaceFile fails.
  path = ResolveDosPath(*settings.WebPagePath);
  return ReplaceFile(path, StandingsPage(standings, ReadDate(), ReadTimeOfDay()));
}

// Without a page to write, this returns before taking the lock. A settings error does not return
// here: WriteStandingsPage reads the settings again, meets the error and hands it to
// EndForFileError with the path.
void WriteStandingsPageAfterStore() {
  const DoorSettingsFields settings = ReadDoorSettings();
  if (settings.Error == 0 && !settings.WebPagePath) return;
  // The standings are read inside the lock, not before it; otherwise a node that had waited could
  // overwrite a newer page with older standings.
  LockSharedFiles(true, [] {
    std::string path;
    if (int error = WriteStandingsPage(ReadStandings(), path)) EndForFileError(error, path);
  });
}
