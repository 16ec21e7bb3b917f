// The league's page and bulletins. Every name comes from another board's packet or from the
// roster, so it is shown through HarmlessText on the screens and the text bulletins, and
// escaped as well on the web page.
#include "door/league/league_page.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "door/caller/caller_input.h"
#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "platform/files/files.h"
#include "platform/text/cp437.h"
#include "platform/text/html_text.h"
#include "platform/text/text_lines.h"

namespace {

// A table of a thousand boards' 99 players is under 8 MB.
constexpr std::size_t MostTableBytes = 8 << 20;
// Rows start at FirstListRow, 7, so a full page ends on row 21 and stays clear of the prompt that
// ShowLeagueStandings puts on row 23. Raising either number by more than one runs the list into
// the prompt.
constexpr std::size_t RowsPerPage = 15;
// This limit holds for the plain bulletin alone; the screens and the web page list every ranked
// board.
constexpr std::size_t BulletinBoards = 5;
constexpr int FirstListRow = 7;
// A std::string and not a literal, so that LineEnd + "..." below joins text instead of failing to
// compile on two character pointers.
const std::string LineEnd = "\r\n";

constexpr std::string_view MonthNames[] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};

// The month must be from 1 to 12, as it indexes the array unchecked: (2031, 3) takes entry 2 and
// gives "March 2031".
std::string MonthTitle(LeagueMonth month) {
  return std::string(MonthNames[month.Month - 1]) + " " + std::to_string(month.Year);
}

// The count is signed so that callers may pass a width less a length without checking it: 3 - 4 is
// -1 and gives no blanks instead of a huge unsigned count.
std::string Blanks(long long count) {
  return std::string(count > 0 ? static_cast<std::size_t>(count) : 0, ' ');
}

// A text cut or filled with blanks to width characters.
std::string Fitted(const std::string& text, std::size_t width) {
  std::string fitted = text.substr(0, width);
  // The cut above keeps the size at or below width, so this unsigned subtraction cannot wrap
  // round.
  return fitted + Blanks(static_cast<long long>(width - fitted.size()));
}

// The name is made harmless before the rows pad it, so that Fitted counts the characters as they
// will be shown.
std::string ShownName(std::string_view name) {
  return HarmlessText(CharactersOf(name, 1, MostNameBytes));
}
// A board without a known name still gets a text here, as BoardNameOf falls back on "Board 12" for
// board 12.
std::string ShownBoard(const LeagueTable& table, int board) {
  return HarmlessText(CharactersOf(BoardNameOf(table, board), 1, 26));
}
// FormatThousands rewrites the text in place. Callers that right-align a score measure it after
// this, so that whatever it adds counts towards the width.
std::string ShownScore(std::int64_t score) {
  std::string text = std::to_string(score);
  FormatThousands(text);
  return text;
}

// The month is left out for empty standings, because RankLeague returns before it sets one and
// MonthTitle could not index it.
std::string Title(const LeagueStandings& standings, int league) {
  std::string title = "League " + std::to_string(league) + " standings";
  if (!standings.Empty) title += "  -  " + MonthTitle(standings.Month);
  return title;
}

// The champion is the one RankLeague found in the month before the table's newest. It is missing
// when no kept packet of that month has a player, whatever the current month holds.
std::string ChampionLine(const LeagueTable& table, const LeagueStandings& standings) {
  if (!standings.Champion) return "Last month's league champion: none yet";
  return "Last month's league champion: " + ShownName(standings.Champion->Player.Name) + " of " +
         ShownBoard(table, standings.Champion->Board) + " - " +
         ShownScore(standings.Champion->Player.Score);
}

// The rank, name, board and score of the kth player, in 76 columns.
std::string PlayerRow(const LeagueTable& table, std::size_t k, const RankedPlayer& ranked) {
  // The score is formatted first because its length decides the blanks before it: 9 characters get
  // 6 blanks in a column of 15. Rank 7 gets 2 blanks in its column of 3, while rank 1000 gets none
  // and pushes the rest of its row one column right.
  std::string score = ShownScore(ranked.Player.Score);
  std::string rank = std::to_string(k);
  return Blanks(3 - static_cast<long long>(rank.size())) + rank + "  " +
         Fitted(ShownName(ranked.Player.Name), 26) + Fitted(ShownBoard(table, ranked.Board), 28) +
         Blanks(15 - static_cast<long long>(score.size())) + score;
}

// The two middle columns are 28 and 26 wide where PlayerRow has 26 and 28. Both make 54, so the
// scores of the two lists end in the same column; change the widths together with the headings.
std::string BoardRow(const LeagueTable& table, std::size_t k, const RankedBoard& ranked) {
  std::string best = ShownScore(ranked.Best);
  std::string rank = std::to_string(k);
  std::string players = std::to_string(ranked.Players) + " players";
  return Blanks(3 - static_cast<long long>(rank.size())) + rank + "  " +
         Fitted(ShownBoard(table, ranked.Board), 28) + Fitted(players, 26) +
         Blanks(15 - static_cast<long long>(best.size())) + best;
}

// One screenful, already laid out as text: the heading bar and at most RowsPerPage rows.
struct Page {
  std::string Heading;
  std::vector<std::string> Rows;
};

// Players come first and boards start a page of their own: 20 players and 4 boards make three
// pages of 15, 5 and 4 rows. Ranks run on across pages, as they come from k and not from the row.
std::vector<Page> PagesOf(const LeagueTable& table, const LeagueStandings& standings) {
  std::vector<Page> pages;
  for (std::size_t k = 0; k < standings.Players.size(); ++k) {
    // This also holds at k = 0, so a page exists before the first pages.back().
    if (k % RowsPerPage == 0)
      pages.push_back(
          {"  #  Player                    Board                                 Score", {}});
    pages.back().Rows.push_back(PlayerRow(table, k + 1, standings.Players[k]));
  }
  for (std::size_t k = 0; k < standings.Boards.size(); ++k) {
    if (k % RowsPerPage == 0)
      pages.push_back(
          {"  #  Board                       Players                  Best player", {}});
    pages.back().Rows.push_back(BoardRow(table, k + 1, standings.Boards[k]));
  }
  // The result has at least one page, which LeagueAnsiBulletin relies on when it takes pages[0]. A
  // table whose newest packets hold no players still gets a page of boards and not this notice.
  if (pages.empty()) pages.push_back({"  No board has sent its standings yet.", {}});
  return pages;
}

// The ANSI cursor position sequence, with the row before the column and both counted from 1.
std::string At(int row, int column) {
  return EscPrefix + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

// A missing file and a table out of form both come back as nothing; the reader's reason in why is
// dropped, so a caller cannot tell them apart.
std::optional<LeagueTable> LoadLeagueTable(const LeagueSettings& settings) {
  std::optional<std::string> text = ReadFileStart(ResolveDosPath(settings.Table), MostTableBytes);
  if (!text) return std::nullopt;
  std::string why;
  return ReadLeagueTable(*text, why);
}

// A table that cannot be loaded is shown as an empty one, which PagesOf turns into the page with
// the notice. The table is read and ranked once, so the pages agree with each other even if the
// file changes while the caller reads.
void ShowLeagueStandings(const LeagueSettings& settings) {
  LeagueTable table = LoadLeagueTable(settings).value_or(LeagueTable{});
  LeagueStandings standings = RankLeague(table);
  std::vector<Page> pages = PagesOf(table, standings);
  BoardShown = false;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // The colours are set back to black before the clearing, since many terminals fill the cleared
    // screen with the current background. Clearing for each page also keeps a short page from
    // showing rows of the one before.
    SendText(EscPrefix + "0;40m" + EscPrefix + "2J");
    // Filling the text to 76 characters draws the coloured bar across its whole width, not just
    // behind the words.
    SendText(EscPrefix + "1;37;44m" + At(2, 3) +
             Fitted("  " + Title(standings, settings.League), 76));
    SendText(EscPrefix + "1;33;44m" + At(3, 3) + Fitted("  " + ChampionLine(table, standings), 76));
    SendText(EscPrefix + "0;30;47m" + At(5, 3) + Fitted(pages[p].Heading, 76));
    for (std::size_t r = 0; r < pages[p].Rows.size(); ++r)
      SendText(EscPrefix + "1;33;40m" + At(FirstListRow + static_cast<int>(r), 3) +
               pages[p].Rows[r]);
    SendText(EscPrefix + "1;33;44m" + At(23, 3) + Blanks(25) + "(C)ontinue  or");
    // No position is given here: this half of the bar goes on where the cursor stopped after the
    // first half. The closing reset keeps the bar's colours off whatever is sent next.
    SendText(EscPrefix + "1;33;44m" + "  (A)bort" + Blanks(27) + EscPrefix + "0m");
    WaitForKey("CA");
    // Any other outcome goes on to the next page, and after the last page the loop simply ends, so
    // both keys return there.
    if (LastKey == "A") return;
  }
}

// The first page of ShowLeagueStandings as one text, without the prompt. It holds the boards only
// when there are no players to fill the first page.
std::string LeagueAnsiBulletin(const LeagueTable& table, int league) {
  LeagueStandings standings = RankLeague(table);
  std::vector<Page> pages = PagesOf(table, standings);
  std::string text = EscPrefix + "0;40m" + EscPrefix + "2J";
  text += EscPrefix + "1;37;44m" + At(2, 3) + Fitted("  " + Title(standings, league), 76);
  text += EscPrefix + "1;33;44m" + At(3, 3) + Fitted("  " + ChampionLine(table, standings), 76);
  text += EscPrefix + "0;30;47m" + At(5, 3) + Fitted(pages[0].Heading, 76) + LineEnd;
  for (std::size_t r = 0; r < pages[0].Rows.size(); ++r)
    text += EscPrefix + "1;33;40m" + At(FirstListRow + static_cast<int>(r), 3) + pages[0].Rows[r] +
            LineEnd;
  return text + EscPrefix + "0m";
}

// The rows are made directly and not through PagesOf, because this bulletin puts both lists in one
// text. Both headings are written even when their lists are empty.
std::string LeaguePlainBulletin(const LeagueTable& table, int league) {
  LeagueStandings standings = RankLeague(table);
  std::string text = "  " + Title(standings, league) + LineEnd;
  text += "  " + ChampionLine(table, standings) + LineEnd + LineEnd;
  text += "  #  Player                    Board                                 Score" + LineEnd;
  for (std::size_t k = 0; k < standings.Players.size() && k < RowsPerPage; ++k)
    text += PlayerRow(table, k + 1, standings.Players[k]) + LineEnd;
  text +=
      LineEnd + "  #  Board                       Players                  Best player" + LineEnd;
  for (std::size_t k = 0; k < standings.Boards.size() && k < BulletinBoards; ++k)
    text += BoardRow(table, k + 1, standings.Boards[k]) + LineEnd;
  return text;
}

// Each text that comes from the table or the caller goes through HtmlTextOf before it joins the
// markup; a new column with a name in it must do the same. Numbers are joined as they are.
std::string LeagueHtmlPage(const LeagueTable& table, int league, const std::string& writtenAt) {
  LeagueStandings standings = RankLeague(table);
  std::string title = HtmlTextOf(Title(standings, league));
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      title +
      "</title>\n<style>\n"
      "body{background:#000;color:#ffff55;font-family:monospace;margin:1em}\n"
      "h1,p.champion{background:#0000aa;color:#fff;padding:.3em}\n"
      "p.champion{color:#ffff55}\n"
      "table{border-collapse:collapse;width:100%;max-width:50em}\n"
      "th{background:#aaa;color:#000;text-align:left}\n"
      "td,th{padding:.2em .5em}\ntd.score{text-align:right;color:#fff}\n"
      "</style>\n</head>\n<body>\n<h1>" +
      title + "</h1>\n<p class=\"champion\">" + HtmlTextOf(ChampionLine(table, standings)) +
      "</p>\n<table id=\"players\">\n<tr><th>#</th><th>Player</th><th>Board</th>"
      "<th>Score</th></tr>\n";
  // No RowsPerPage limit here: the web page lists all the players of the newest month.
  for (std::size_t k = 0; k < standings.Players.size(); ++k) {
    const RankedPlayer& ranked = standings.Players[k];
    page += "<tr><td>" + std::to_string(k + 1) + "</td><td>" + HtmlTextOf(ranked.Player.Name) +
            "</td><td>" + HtmlTextOf(BoardNameOf(table, ranked.Board)) +
            "</td><td class=\"score\">" + ShownScore(ranked.Player.Score) + "</td></tr>\n";
  }
  page +=
      "</table>\n<table id=\"boards\">\n<tr><th>#</th><th>Board</th><th>Players</th>"
      "<th>Best player</th></tr>\n";
  for (std::size_t k = 0; k < standings.Boards.size(); ++k) {
    const RankedBoard& ranked = standings.Boards[k];
    page += "<tr><td>" + std::to_string(k + 1) + "</td><td>" +
            HtmlTextOf(BoardNameOf(table, ranked.Board)) + "</td><td>" +
            std::to_string(ranked.Players) + "</td><td class=\"score\">" + ShownScore(ranked.Best) +
            "</td></tr>\n";
  }
  // The time is the caller's text, so the page depends on the arguments alone and the function
  // reads no clock.
  return page + "</table>\n<p>Written " + HtmlTextOf(writtenAt) + "</p>\n</body>\n</html>\n";
}
