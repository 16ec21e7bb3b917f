// The caller's time limit, the clock and date texts, and the sysop's status bar on rows 24 and
// 25 of the local screen.
#pragma once

#include <string>

extern std::string MinutesLeftText;
extern std::string PrevMinutesLeftText;
extern std::string ClockText;  // hh:mm
extern std::string DateText;   // mm-dd-yyyy
extern std::string MonthName;
extern bool WarnedThree;
extern bool WarnedTwo;
extern bool WarnedOne;

// Sets hhmm to the time as four digits and ClockText to hh:mm.
void GetClockTexts(std::string& hhmm);
void GetDateTexts();
void CheckTimeLeft();
// MinutesLeftText as the User Info box shows it: blank-padded to the field's four columns, and
// 9999 (-999 below zero) when it does not fit.
std::string TimeLeftField();
void ShowStatusBar();
