// The high-score screen and the bulletins, both built from one reading of the standings. Names
// and dates come from a shared file that other programs may have written, so they are shown
// through HarmlessText: nothing in a record can steer another caller's terminal.
#include "door/records/high_scores.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/board/game_screens.h"
#include "door/board/stored_screen.h"
#include "door/caller/caller_input.h"
#include "door/caller/door_values.h"
#include "door/caller/file_error_end.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "door/league/league_page.h"
#include "door/league/league_settings.h"
#include "door/records/player_file.h"
#include "door/records/player_state.h"
#include "door/startup/comm_values.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "platform/text/cp437.h"
#include "platform/text/screen_model.h"
#include "platform/text/text_lines.h"

namespace {

// The header, rows 2 to 7 and columns 3 to 78, all on grey: W bright white, k black, b blue,
// L the logo's blocks in bright blue on blue. The panel is raised, the champion's field sunken.
constexpr std::string_view HeaderArt[] = {
    "┌──────────────────────────────────────────────────────────────────────────┐"_cp437,
    "│  █████ █▀▀█ █   █   █ █▀▀ █ █    Last Month's Winner  -  High Score      │"_cp437,
    "│    █   █  █ █    █ █  █▀  ▀█▀   ┌─────────────────────────────────────┐  │"_cp437,
    "│    ▀   ▀▀▀▀ ▀▀▀   ▀   ▀▀▀ ▀ ▀   │                     -               │  │"_cp437,
    "│                                 └─────────────────────────────────────┘  │"_cp437,
    "└───── Name ─────────────────── Last Played ──────────────── Score ────────┘"_cp437,
};
// Each letter colours the character at the same row and position of HeaderArt, so a change to the
// art's layout needs the same change here.
constexpr std::string_view HeaderColours[] = {
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",
    "WkkLLLLLkLLLLkLkkkLkkkLkLLLkLkLkkkkbbbbbbbbbbbbbbbbbbbkkWkkbbbbbbbbbbkkkkkkk",
    "WkkkkLkkkLkkLkLkkkkLkLkkLLkkLLLkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkWkkk",
    "WkkkkLkkkLLLLkLLLkkkLkkkLLLkLkLkkkkkkkkkkkkkkkkkkkkkkkkkWkkkkkkkkkkkkkkkWkkk",
    "WkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkkk",
    "Wkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
};

// In the order of the letters "kWbL" that HeaderPicture names: the first attribute belongs to k,
// the last to L.
constexpr std::uint8_t HeaderAttributes[] = {MakeAttribute(0, 7), MakeAttribute(15, 7),
                                             MakeAttribute(1, 7), MakeAttribute(9, 1)};

constexpr ScreenArt HeaderPicture = {HeaderArt, HeaderColours, "kWbL", HeaderAttributes, 2, 3};
// The six art rows of 76 characters, placed from row 2 and column 3, end at row 7 and column 78.
// The black background is set before the clear, so that a terminal which erases in the current
// colour clears to black.
constexpr auto HeaderChunks = CutIntoChunks(HeaderPicture, "\x1b[40m\x1b[2J", {2, 7, 3, 78, 22});
constexpr auto HeaderChunkViews = ChunkViews<HeaderChunks.Count>(HeaderChunks);

// Fifteen rows from row 8 end at row 22, which leaves row 23 for the prompt or the bulletin's
// footer.
constexpr std::size_t RowsPerPage = 15;
constexpr int FirstListRow = 8;
const std::string LineEnd = "\r\n";

// Row n (1 to 3) of the logo as the header draws it, for the plain-text bulletin.
std::string_view LogoRow(int n) {
  // In code page 437 a character is one byte, so offset 3 skips the frame and two blanks, and 28
  // bytes are the logo's full width. Row 0 is the frame's top, which is why n starts at 1.
  return HeaderArt[static_cast<std::size_t>(n)].substr(3, 28);
}

std::string ShownScore(const PlayerRecord& record) {
  std::string score = std::to_string(ScoreOf(record));
  FormatThousands(score);
  return score;
}

// The champion's name and score as the screens show them; a line from another program is cut
// to what the field holds.
std::string ShownChampionName(const ChampionRecord& champion) {
  return HarmlessText(CharactersOf(champion.ChampionName, 1, NameCapacity));
}
// Thirteen characters from column 62 end at column 74, the last one inside the champion's box.
std::string ShownChampionScore(const ChampionRecord& champion) {
  return HarmlessText(CharactersOf(champion.ChampionScore, 1, 13));
}

// Both pieces place the cursor themselves, so the screen and the ANSI bulletin can send them right
// after the header.
std::vector<std::string> ChampionPieces(const ChampionRecord& champion) {
  return {EscPrefix + "1;37;47m" + EscPrefix + "5;39H" + ShownChampionName(champion),
          EscPrefix + "1;37;47m" + EscPrefix + "5;62H" + ShownChampionScore(champion)};
}

// The four pieces of the list row for record number k on screen row r.
std::vector<std::string> ListRowPieces(std::size_t k, int r, const PlayerRecord& record) {
  std::string row = EscPrefix + std::to_string(r) + ";";
  std::string score = ShownScore(record);
  return {
      EscPrefix + "1;31;40m" + row + (k < 10 ? "4H" : "3H") + std::to_string(k),
      EscPrefix + "1;33;40m" + row + "6H" + HarmlessText(PlayerNameOf(record)),
      EscPrefix + "1;34;40m" + row + "36H" + HarmlessText(record.LastPlayed),
      EscPrefix + "1;37;40m" + row + std::to_string(72 - score.size()) + "H" + score,
  };
}

// The count is signed because callers subtract text lengths from a field's width: a text longer
// than its field gives a negative count and no blanks, where an unsigned one would wrap to a huge
// length.
std::string Blanks(long long count) {
  return std::string(count > 0 ? static_cast<std::size_t>(count) : 0, ' ');
}

// A horizontal line of the box characters.
std::string Rule(std::size_t width) {
  return std::string(width, "─"_cp437[0]);
}

void WriteBulletin(const std::string& configuredPath, const std::string& content) {
  std::string path = ResolveDosPath(configuredPath);
  if (int error = ReplaceFile(path, content)) EndForFileError(error, path);
}

}  // namespace

const StoredScreen HighScoreHeader{HeaderChunkViews};

// Reuses the pieces that the live screen sends, so a change to the header or a list row shows in
// both. Without a player file the text ends after the champion; a file with no whole record still
// gets the footer.
std::string AnsiBulletin(const Standings& standings) {
  std::string text;
  for (std::string_view chunk : HighScoreHeader) text += std::string(chunk) + LineEnd;
  for (const std::string& piece : ChampionPieces(standings.Champion)) text += piece;
  if (!standings.Players) return text;
  const std::vector<PlayerRecord>& players = *standings.Players;
  for (std::size_t k = 1; k <= players.size() && k <= RowsPerPage; ++k) {
    for (const std::string& piece :
         ListRowPieces(k, FirstListRow + static_cast<int>(k) - 1, players[k - 1]))
      text += piece;
    text += LineEnd;
  }
  // The footer fills 74 columns of row 23, and the closing reset keeps its colours from running
  // into whatever is shown next.
  text += EscPrefix + "0;1;37;44m" + EscPrefix + "23;3H" + Blanks(10) + "Tolvex Top 15 Scores" +
          Blanks(7) + "-" + Blanks(10) + "from \"Merrimax\"" + Blanks(11) + EscPrefix + "0m";
  return text;
}

// Lays the page out by padding alone, without cursor moves or colours. Each framed line comes to
// 76 characters, the width of the header art, so a change to a text needs its blanks adjusted too.
std::string PlainBulletin(const Standings& standings) {
  const std::string across = Rule(37);
  std::string name = ShownChampionName(standings.Champion);
  std::string score = ShownChampionScore(standings.Champion);
  std::string text;
  text += std::string("┌"_cp437) + Rule(74) + std::string("┐"_cp437) + LineEnd;
  text += std::string("│  "_cp437) + std::string(LogoRow(1)) + Blanks(4) +
          "Last Month`s Winner  -  High Score" + Blanks(6) + std::string("│"_cp437) + LineEnd;
  text += std::string("│  "_cp437) + std::string(LogoRow(2)) + Blanks(3) + std::string("┌"_cp437) +
          across + std::string("┐  │"_cp437) + LineEnd;
  // Name, " - " and score share 35 columns: "The Champion" and "1,000,000" take 12 + 9 = 21,
  // leaving 32 - 21 = 11 blanks before the frame.
  text += std::string("│  "_cp437) + std::string(LogoRow(3)) + Blanks(3) +
          std::string("│  "_cp437) + name + " - " + score +
          Blanks(32 - static_cast<long long>(name.size() + score.size())) +
          std::string("│  │"_cp437) + LineEnd;
  text += std::string("│"_cp437) + Blanks(33) + std::string("└"_cp437) + across +
          std::string("┘  │"_cp437) + LineEnd;
  text += std::string(HeaderArt[5]) + LineEnd;
  if (!standings.Players) return text;
  const std::vector<PlayerRecord>& players = *standings.Players;
  for (std::size_t k = 1; k <= players.size() && k <= RowsPerPage; ++k) {
    const PlayerRecord& record = players[k - 1];
    std::string shownScore = ShownScore(record);
    std::string shownName = HarmlessText(PlayerNameOf(record));
    // The name is padded to 29 columns, so the date starts in column 33. After a ten-character
    // date the score ends in column 68: "1,234" gets 26 - 5 = 21 blanks.
    text += Blanks(3) + shownName + Blanks(29 - static_cast<long long>(shownName.size())) +
            HarmlessText(record.LastPlayed) +
            Blanks(26 - static_cast<long long>(shownScore.size())) + shownScore + LineEnd;
  }
  return text;
}

void ShowHighScores() {
  BoardShown = false;
  SendScreen(HighScoreHeader);
  // The header's clear took the sysop's status bar with it.
  ShowStatusBar();
  // Read once for all pages: the shared lock is released before the first key is awaited, and a
  // store on another node meanwhile cannot shift players between pages.
  Standings standings = ReadStandings();
  for (const std::string& piece : ChampionPieces(standings.Champion)) SendText(piece);
  // Without a player file there is no prompt and no wait; the caller returns at once.
  if (!standings.Players) return;
  const std::vector<PlayerRecord>& players = *standings.Players;
  // A board in a league offers the league's page beside the board's own standings.
  const LeagueSettings league = LoadLeagueSettings();
  // Runs on across pages: with 40 players they show 1 to 15, 16 to 30 and 31 to 40, after which k
  // is 41 and "C" returns as "A" does.
  std::size_t k = 1;
  while (true) {
    for (int r = FirstListRow;
         k <= players.size() && r < FirstListRow + static_cast<int>(RowsPerPage); ++r, ++k) {
      for (const std::string& piece : ListRowPieces(k, r, players[k - 1])) SendText(piece);
    }
    // League settings with a problem are treated like none: "L" is neither offered nor accepted.
    // Both prompts fill 75 columns.
    if (league.Configured && league.Problem.empty()) {
      SendText(EscPrefix + "1;33;44m" + EscPrefix + "23;3H" + Blanks(20) +
               "(C)ontinue  (L)eague  or");
      SendText(EscPrefix + "1;33;44m" + "  (A)bort" + Blanks(22));
      WaitForKey("CAL");
      if (LastKey == "L") return ShowLeagueStandings(league);
    } else {
      SendText(EscPrefix + "1;33;44m" + EscPrefix + "23;3H" + Blanks(25) + "(C)ontinue  or");
      SendText(EscPrefix + "1;33;44m" + "  (A)bort" + Blanks(27));
      WaitForKey("CA");
    }
    if (LastKey == "A" || k > players.size()) return;
    // Clears the list rows from the bottom up, since a shorter last page would leave old rows
    // below it. The header stays, and the next prompt overwrites row 23.
    for (int row = 22; row >= FirstListRow; --row)
      SendText(EscPrefix + "1;37;40m" + EscPrefix + std::to_string(row) + ";1H" + EscPrefix + "K");
  }
}

// One reading serves both files, so they agree even if another node stores a score between the two
// writes. An error on the ANSI file ends the run before the plain one is touched.
void WriteBulletins() {
  Standings standings = ReadStandings();
  WriteBulletin(NodeConfig.AnsiBulletinPath, AnsiBulletin(standings));
  WriteBulletin(NodeConfig.AsciiBulletinPath, PlainBulletin(standings));
}
