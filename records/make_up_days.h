// Make-up days: a missed day of the month that the next game counts for.
#pragma once

void MakeUpDays();
