// Caller input: every key the door reads comes through GetCallerKey, from the line or the
// local keyboard. While it waits it keeps the clock and the time limit going and disconnects a
// caller who stays idle too long.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The last key, "a".."z" upper-cased; the character 0 for an extended local key.
extern std::string LastKey;
// The scan code of the last extended local key, as a character ("." is Alt-C, "-" Alt-X).
extern std::string ScanCode;
// Changes of the minutes left seen since GetCallerKey was entered.
extern std::int16_t InactivityCount;

inline constexpr std::int16_t InactivityLimit = 5;

void GetCallerKey();
// GetCallerKey until LastKey is one of the accepted characters.
void WaitForKey(std::string_view accepted);
// The caller's next key from the line, when one waits: escape sequences from the caller's
// terminal are skipped whole, DEL is Backspace and the character 0 is dropped.
bool TakeLineKey(char& key);
