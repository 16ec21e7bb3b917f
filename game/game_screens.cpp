// PLACEHOLDER
#include "game/game_screens.h"
namespace {
constexpr std::string_view None[1] = {""};
}
const StoredScreen BoardScreen{None};
const StoredScreen GridScreen{None};
void SendScreen(StoredScreen) {}
void BuildCellTable() {}
void ShowInstructions() {}
