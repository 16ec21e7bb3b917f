// The benchmarks' results: the bytes on the line for each screen with the time they take at
// the line's rates, and each figure beside its floor, printed as a table and written as JSON;
// the median that most figures are; the order in which measures are taken in turn, and the
// clock they are timed by.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The bytes that one screen or stretch of play put on the line.
struct WireRow {
  std::string What;               // "board", "a whole game" ...
  std::string Variant;            // how the caller met the door
  std::int64_t StoredBytes = -1;  // the screen as the game holds it (-1: not a stored screen)
  std::int64_t LineBytes = 0;     // what arrived at the far end
};

// What a figure aims at: at most Limit times its floor, or at most Limit in its own unit.
enum class GoalKind { None, RatioAtMost, AtMost };
struct Goal {
  GoalKind Kind = GoalKind::None;
  double Limit = 0;
};
Goal RatioAtMost(double limit);
Goal AtMost(double limit);

// A figure measured beside its floor, the same measure of a program that does the least a
// process on that kind of line can do. A figure taken over many runs is their median, with the
// least of them beside it (-1: a single measure).
struct Figure {
  std::string Name;
  std::string Variant;
  std::string Unit;
  double Door = 0;
  double Floor = 0;
  std::string FloorIs;  // what the floor is
  Goal Target;
  double DoorLeast = -1;
  double FloorLeast = -1;
};

// Whether the figure meets its goal; a figure without a goal meets it.
bool Meets(const Figure& figure);

struct Report {
  std::vector<WireRow> Wire;
  std::vector<Figure> Figures;
  std::vector<std::string> Notes;  // load on the machine, options, figures that could not be taken
};

// The table for a terminal.
std::string FormatTable(const Report& report);
std::string FormatJson(const Report& report);

// The middle of the samples (the upper one of an even count), and the least of them; 0 when
// there are none.
double Median(std::vector<double> values);
double Least(const std::vector<double>& values);

// Runs every step once a round, in an order that turns each round (the first step first in the
// first round, the second in the next...), so that a change in the machine's load falls on all
// the steps alike.
void InTurn(int rounds, const std::vector<std::function<void()>>& steps);

// Nanoseconds on the monotonic clock, which every process of the machine reads alike.
std::int64_t NowNs();
