// PLACEHOLDER
#include "game/draw.h"
const std::array<std::int32_t, 16> PayoffTable{};
void DrawNumbers() {}
void ScoreTurn() {}
void AnnounceBonus() {}
void ResetGrid() {}
