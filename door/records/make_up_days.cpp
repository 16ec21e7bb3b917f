// Make-up days: the box over the number grid with the days of the month up to today, and the
// choice of an open one.
#include "door/records/make_up_days.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/board/draw.h"
#include "door/board/game_screens.h"
#include "door/board/stored_screen.h"
#include "door/caller/caller_input.h"
#include "door/caller/clock_texts.h"
#include "door/caller/terminal_output.h"
#include "door/records/player_state.h"
#include "platform/files/files.h"
#include "platform/pc/key_codes.h"
#include "platform/seam/platform.h"
#include "platform/text/cp437.h"
#include "platform/text/screen_model.h"
#include "platform/text/text_lines.h"

namespace {

// The box, rows 6 to 18 and columns 8 to 39, on cyan: k black, W bright white. The frame is
// sunken, the day list's box raised.
constexpr std::string_view MakeUpArt[] = {
    "┌──────────────────────────────┐"_cp437, "│ Make-Up Days for:            │"_cp437,
    "│  X - Available   X - Used    │"_cp437, "│┌────────────────────────────┐│"_cp437,
    "││                            ││"_cp437, "││                            ││"_cp437,
    "││                            ││"_cp437, "││                            ││"_cp437,
    "││                            ││"_cp437, "│└────────────────────────────┘│"_cp437,
    "│ Would you like to Make-Up a  │"_cp437, "│ Day or Quit? [M/Q]:          │"_cp437,
    "└──────────────────────────────┘"_cp437,
};
constexpr std::string_view MakeUpColours[] = {
    "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW", "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW",
    "kkkWWWWWWWWWWWWWkkkkkkkkkkkkkkkW", "kWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkW",
    "kWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW", "kWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW",
    "kWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW", "kWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW",
    "kWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW", "kWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW",
    "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW", "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW",
    "kWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
};

constexpr std::uint8_t MakeUpAttributes[] = {MakeAttribute(0, 3), MakeAttribute(15, 3)};

constexpr ScreenArt MakeUpPicture = {MakeUpArt, MakeUpColours, "kW", MakeUpAttributes, 6, 8};
constexpr auto MakeUpChunks = CutIntoChunks(MakeUpPicture, "", {6, 18, 8, 39, 23});
constexpr auto MakeUpChunkViews = ChunkViews<MakeUpChunks.Count>(MakeUpChunks);

constexpr unsigned MessageMs = 2500;

// The entry is echoed from 17;29, and the messages blank the row up to column 37: nine
// characters show every day number, with a sign or leading blanks and zeros. A longer entry is
// kept for the check but not shown, so that it never runs over the board beside the box nor
// stays beside the next prompt.
constexpr std::size_t EntryFieldWidth = 9;

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// A message on the box's two bottom rows for a while; the prompt comes back after it.
void ShowMessage(const std::string& firstColour, const std::string& first,
                 const std::string& secondColour, std::size_t width) {
  SendText(EscPrefix + firstColour + EscPrefix + "16;10H" + Padded(first, width));
  SendText(EscPrefix + secondColour + EscPrefix + "17;10H" + std::string(width, ' '));
  Delay(MessageMs);
}

void ListDays(std::size_t today) {
  for (std::size_t k = 1; k <= today; ++k) {
    bool played = CallerDays[k - 1] == 'X';
    std::size_t row = 10 + (k - 1) / 7;
    std::size_t column = 11 + 4 * ((k - 1) % 7);
    SendText(EscPrefix + (played ? "0;30;46m" : "1;37;46m") + EscPrefix + std::to_string(row) +
             ";" + std::to_string(column) + "H" + std::to_string(k));
  }
}

// The day number as typed, up to Enter.
std::string ReadDayEntry() {
  std::string entry;
  while (true) {
    GetCallerKey();
    std::uint8_t key = LastKey.empty() ? 0 : static_cast<std::uint8_t>(LastKey[0]);
    if (key == EnterKey) return entry;
    if (key == BackspaceKey) {
      // A character past the field was never shown, so there is nothing to blank.
      if (entry.size() <= EntryFieldWidth) {
        const std::string back(1, static_cast<char>(BackspaceKey));
        SendText(EscPrefix + "17;" + std::to_string(29 + entry.size()) + "H");
        SendText(back + EscPrefix + "1;37m " + back);
      }
      if (!entry.empty()) entry.pop_back();
      continue;
    }
    if (key < 32 || entry.size() >= MaxTextLength) continue;
    entry += static_cast<char>(key);
    if (entry.size() <= EntryFieldWidth)
      SendText(EscPrefix + "1;37;46m" + EscPrefix + "17;29H" + entry);
  }
}

// The dialogue after "M": true when a day was chosen, false when there is none to make up.
bool ChooseDay(std::size_t today, bool open) {
  while (true) {
    SendText(EscPrefix + "1;37;46m" + EscPrefix + "16;10H" +
             Padded(" Which day would you like", 27));
    SendText(EscPrefix + "1;37;46m" + EscPrefix + "17;10H" + Padded("     to make up =>", 27));
    if (!open) {
      ShowMessage("0;31;46m", "  You have none to make up!", "0;37;46m", 29);
      return false;
    }
    long long day = NumberOf(ReadDayEntry());
    if (day < 1 || day > 31 || day > static_cast<long long>(today)) {
      ShowMessage("0;31;46m", " Invalid Date. Try again.", "0;31;46m", 28);
    } else if (CallerDays[static_cast<std::size_t>(day - 1)] == 'X') {
      ShowMessage("0;31;46m", " That day has been played!", "1;37m", 28);
    } else {
      CallerDays[static_cast<std::size_t>(day - 1)] = 'X';
      return true;
    }
  }
}

}  // namespace

const StoredScreen MakeUpScreen{MakeUpChunkViews};

void MakeUpDays() {
  SendScreen(MakeUpScreen);
  SendText(EscPrefix + "0;30;46m" + EscPrefix + "7;28H" + MonthName);
  // A caller who was never stored (the standings were full) has no marks yet.
  CallerDays.resize(DayCount, 'O');
  std::size_t today = static_cast<std::size_t>(std::clamp<long long>(
      NumberOf(CharactersOf(DateText, 4, 5)), 0, static_cast<long long>(DayCount)));
  // Any letter but "X" is an open day, as the list shows it.
  bool open = CallerDays.substr(0, today).find_first_not_of('X') != std::string::npos;
  ListDays(today);
  WaitForKey("MQ");
  if (LastKey == "M") {
    if (ChooseDay(today, open)) {
      MakeUpChosen = true;
      HasRecord = true;
      LastKey = std::string(1, static_cast<char>(EnterKey));
    } else {
      LastKey = "Q";
    }
  }
  ResetGrid();
}
