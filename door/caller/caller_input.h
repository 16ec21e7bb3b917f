// Caller input: every key the door reads comes through GetCallerKey, from the line or the
// local keyboard. While it waits it keeps the clock and the time limit going and disconnects a
// caller who stays idle too long. LastKey and ScanCode are in door/caller/door_values.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/caller/door_values.h"

// The changes of the minutes left (InactivityCount) after which an idle caller is disconnected.
inline constexpr std::int16_t InactivityLimit = 5;

void GetCallerKey();
// GetCallerKey until LastKey is one of the accepted characters.
void WaitForKey(std::string_view accepted);
// LastKey and ScanCode as at the start of a visit.
void ResetCallerInput();
