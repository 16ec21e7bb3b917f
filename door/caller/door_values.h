// The door's shared values: what the terminal services keep for the whole visit and the other
// folders read. A data header: values and types only, readable from any folder, and defined in
// door/caller/door_values.cpp, so that a reader needs none of the modules that set them. Each
// value is set by the module named above it, whose Reset... procedure gives it its start-up
// value again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Set by door/caller/terminal_output.

// "ESC[", the start of every ANSI sequence the door composes.
extern std::string EscPrefix;
// The caller sits at the local console: nothing goes to or comes from the line.
extern bool LocalMode;

// Set by door/startup/drop_file.

struct CallerInfoFields {
  std::string FirstName;
  std::string LastName;
  std::string SpeedText;        // four characters; LocalMark is a local caller
  std::string TimeAllowedText;  // minutes allowed
  std::string AnsiFlag;         // "0": the terminal shows no ANSI
};

// The connection as DOOR32.SYS names it. Hosts fill it inconsistently, so it is only a claim:
// whoever chooses the line checks the handle before trusting it.
struct DropFileConnectionFields {
  bool Named = false;      // the file gave a comm type
  long long CommType = 0;  // 0 local, 1 serial, 2 telnet
  long long Handle = -1;   // the descriptor of the caller's connection
};

extern CallerInfoFields CallerInfo;
extern DropFileConnectionFields DropFileConnection;

// The speed text of a caller at the local console, whichever way the drop file says so.
inline constexpr std::string_view LocalMark = "0 BA";

// Set by door/caller/clock_texts.

extern std::string ClockText;  // hh:mm
extern std::string DateText;   // mm-dd-yyyy
extern std::string MonthName;

// Set by door/caller/time_limit.

extern std::string MinutesLeftText;
extern std::string PrevMinutesLeftText;
extern bool WarnedThree;
extern bool WarnedTwo;
extern bool WarnedOne;
// Changes of the minutes left seen since GetCallerKey was entered.
extern std::int16_t InactivityCount;
// Minute of the day (not reduced modulo a day) at which the caller's time runs out.
extern std::int16_t EndMinute;
// Minute of the day at which the door started, to tell the next day's minutes from it.
extern std::int16_t StartMinute;
// The minutes the drop file allows, as far as EndMinute can hold them.
extern std::int16_t TimeAllowed;

// Set by door/game/door_main as the board goes up and by door/records/high_scores as it goes
// away; door/caller/time_limit resets it.

// The board is up, so the time display and warnings are drawn on it.
extern bool BoardShown;

// Set by door/caller/caller_input (and by door/caller/chat, which reads the sysop's keys while
// it is open).

// The last key, "a".."z" upper-cased; the character 0 for an extended local key.
extern std::string LastKey;
// The scan code of the last extended local key, as a character (AltCSentinel is Alt-C,
// AltXSentinel Alt-X: platform/pc/key_codes.h).
extern std::string ScanCode;

// Set by door/caller/chat.

// The sysop's chat window is open: the one-row status bar shows its closing key.
extern bool ChatOpen;
