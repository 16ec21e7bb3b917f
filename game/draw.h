// The computer's draw, the matching of picks and the pay-off of a turn.
#pragma once

#include <array>
#include <cstdint>

// Points for 0..15 hits; 16 hits or more earn the bonus.
extern const std::array<std::int32_t, 16> PayoffTable;
inline constexpr std::int32_t BonusPoints = 250000;

void DrawNumbers();
void ScoreTurn();
void AnnounceBonus();
void ResetGrid();
