// The game's stored screens (the board and its number grid), the cell table, and the
// instructions screen.
#pragma once

#include <span>
#include <string_view>

// A stored screen: chunks of at most 255 characters, sent one SendText each.
using StoredScreen = std::span<const std::string_view>;

extern const StoredScreen BoardScreen;
extern const StoredScreen GridScreen;

void SendScreen(StoredScreen screen);
void BuildCellTable();
void ShowInstructions();
