// The clock and date texts, read from the platform's clock at each use.
#include "door/caller/clock_texts.h"

#include <cstdio>

#include "platform/seam/platform.h"

namespace {

// Each call takes one reading of the clock and builds all its texts from it, so the parts of a
// text belong to the same moment.
constexpr const char* MonthNames[12] = {"January",   "Febrary", "March",    "April",
                                        "May",       "June",    "July",     "August",
                                        "September", "October", "November", "December"};

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

// Zero padding keeps hhmm at four characters, which the time limit cuts after the second: 9:05
// gives "0905" and "09:05".
void GetClockTexts(std::string& hhmm) {
  TimeOfDay now = ReadTimeOfDay();
  hhmm = TwoDigits(now.Hour) + TwoDigits(now.Minute);
  ClockText = TwoDigits(now.Hour) + ":" + TwoDigits(now.Minute);
}

void GetDateTexts() {
  CalendarDate today = ReadDate();
  char year[16];
  std::snprintf(year, sizeof year, "%04d", today.Year);
  DateText = TwoDigits(today.Month) + "-" + TwoDigits(today.Day) + "-" + year;
  // Month 1 takes entry 0, month 12 entry 11.
  MonthName = MonthNames[(today.Month - 1) % 12];
}

void ResetClockTexts() {
  ClockText.clear();
  DateText.clear();
  MonthName.clear();
}
