// The door's shared values (door/caller/door_values.h) at their program-start values. They are
// defined apart from the modules that set them, so that reading one ties a module to no other.
#include "door/caller/door_values.h"

std::string EscPrefix;
bool LocalMode = false;

CallerInfoFields CallerInfo;
DropFileConnectionFields DropFileConnection;

std::string ClockText;
std::string DateText;
std::string MonthName;

std::string MinutesLeftText;
std::string PrevMinutesLeftText;
bool WarnedThree = false;
bool WarnedTwo = false;
bool WarnedOne = false;
std::int16_t InactivityCount = 0;
std::int16_t EndMinute = 0;
std::int16_t StartMinute = 0;
std::int16_t TimeAllowed = 0;

bool BoardShown = false;

std::string LastKey;
std::string ScanCode;

bool ChatOpen = false;
