// The store benchmarks' steps that every system shares, on Linux (bench/store_cost.cpp) and on
// Windows (bench/windows/wine_store.cpp) alike: the player file they store in, a node's caller
// admitted and its store on the quiet platform, the timing of steps in turn, until a moment and
// with the growth of the peak memory, and the numbers that measuring processes hand back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/seam/platform.h"

// The nodes that store at once.
inline constexpr int StoringNodes = 9;

// A player file of callers "PLAYER 01" on, in standings order, who last played on the date
// (mm-dd-yyyy).
std::string PlayerFileOf(int count, const std::string& lastPlayed);
// The date as the door writes one, mm-dd-yyyy.
std::string MonthDayYear(CalendarDate date);

// One node's caller, "PLAYER" and the node's number, admitted as the door admits one on the
// quiet platform, on the day the file's records were played: the store is the month's ordinary
// one. The caller sits at the node's console with an hour to play, so that a wait for another
// node's lock goes on as long as it must.
void AdmitNodeCaller(int node, CalendarDate played);
// The admitted caller's store of a game.
void StoreOnce();

// The median microseconds of each of two operations, timed in turn samples times each, so that
// both meet the machine as it is then.
std::vector<double> MedianTimesInTurn(int samples, const std::function<void()>& first,
                                      const std::function<void()>& second);
// How many times the operation ran until the moment (NowNs).
double CountUntil(std::int64_t deadlineNs, const std::function<void()>& operation);
// How long an operation took, in milliseconds, and how much the peak memory that peakKiB reads
// grew over it.
std::vector<double> MillisecondsAndGrowth(const std::function<void()>& operation,
                                          const std::function<double()>& peakKiB);
double Sum(const std::vector<double>& values);

// The numbers a measuring process hands back to the one that started it, one a line, and the
// numbers read back from such lines.
std::string LinesOfNumbers(const std::vector<double>& numbers);
std::vector<double> NumbersOfLines(const std::string& text);
