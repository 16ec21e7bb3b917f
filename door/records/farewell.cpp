// The farewell screen: the picture, the bulletins written while it is up, the hold and the
// wipe.
#include "door/records/farewell.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "door/board/game_screens.h"
#include "door/board/stored_screen.h"
#include "door/caller/terminal_output.h"
#include "door/records/high_scores.h"
#include "platform/seam/platform.h"
#include "platform/text/cp437.h"
#include "platform/text/screen_model.h"

namespace {

// The picture, rows 1 to 11 and columns 10 to 68, on grey: W bright white, k black, L the
// logo's blocks in bright blue on blue, B a blinking number in bright yellow on blue. The left
// panel is raised, the logo's box and the right panel with the card sunken.
constexpr std::string_view FarewellArt[] = {
    "┌─────────────────────────────────────┐┌──────────────────┐"_cp437,
    "│         Thanks for Playing          ││ ┌──┐┌──┐┌──┐┌──┐ │"_cp437,
    "│  ┌───────────────────────────────┐  ││ │01││02││03││04│ │"_cp437,
    "│  │ █████ █▀▀▀█ █   █   █ █▀▀ █ █ │  ││ └──┘└──┘└──┘└──┘ │"_cp437,
    "│  │   █   █   █ █    █ █  █▀  ▀█▀ │  ││ ┌──┐┌──┐┌──┐┌──┐ │"_cp437,
    "│  │   ▀   ▀▀▀▀▀ ▀▀▀   ▀   ▀▀▀ ▀ ▀ │  ││ │11││12││13││14│ │"_cp437,
    "│  └─────────── Ver 1.0 ───────────┘  ││ └──┘└──┘└──┘└──┘ │"_cp437,
    "│                                     ││ ┌──┐┌──┐┌──┐┌──┐ │"_cp437,
    "│                                     ││ │21││22││23││24│ │"_cp437,
    "│                                     ││ └──┘└──┘└──┘└──┘ │"_cp437,
    "└─────────────────────────────────────┘└──────────────────┘"_cp437,
};
constexpr std::string_view FarewellColours[] = {
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkkkkkkkkkkkkkkkkkkkkW",
    "WkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW",
    "WkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkWkkkkkkWWkkBBkkWWkkWWkkW",
    "WkkkkLLLLLkLLLLLkLkkkLkkkLkLLLkLkLkWkkkkkkkkkkkkkkkkkkkkkkW",
    "WkkkkkkLkkkLkkkLkLkkkkLkLkkLLkkLLLkWkkkkkkkkkkkkkkkkkkkkkkW",
    "WkkkkkkLkkkLLLLLkLLLkkkLkkkLLLkLkLkWkkkkkkWWkkWWkkWWkkWWkkW",
    "WkkkWWWWWWWWWWWWkkkkkkkWWWWWWWWWWWWWkkkkkkkkkkkkkkkkkkkkkkW",
    "WkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW",
    "WkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkWWkkWWkkBBkkBBkkW",
    "WkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkW",
    "WkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkWWWWWWWWWWWWWWWWWWW",
};

constexpr std::uint8_t FarewellAttributes[] = {MakeAttribute(0, 7), MakeAttribute(15, 7),
                                               MakeAttribute(9, 1), MakeAttribute(14, 1, true)};

constexpr ScreenArt FarewellPicture = {FarewellArt, FarewellColours, "kWLB", FarewellAttributes, 1,
                                       10};
constexpr auto FarewellChunks =
    CutIntoChunks(FarewellPicture, "\x1b[40m\x1b[2J", {1, 11, 10, 68, 23});
constexpr auto FarewellChunkViews = ChunkViews<FarewellChunks.Count>(FarewellChunks);

constexpr unsigned HoldMs = 3000;
constexpr unsigned AfterWipeMs = 500;

}  // namespace

const StoredScreen FarewellScreen{FarewellChunkViews};

void ShowFarewell() {
  SendScreen(FarewellScreen);
  WriteBulletins();
  Delay(HoldMs);
  for (int row = 12; row >= 1; --row) {
    SendText(EscPrefix + "0m");
    SendText(EscPrefix + std::to_string(row) + ";1H" + EscPrefix + "K");
  }
  Delay(AfterWipeMs);
}
