// The benchmarks' results: the bytes on the line for each screen with the time they take at
// the line's rates, and each figure beside its floor, printed as a table and written as JSON;
// and the median that most figures are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes that one screen or stretch of play put on the line.
struct WireRow {
  std::string What;               // "board", "a whole game" ...
  std::string Variant;            // how the caller met the door
  std::int64_t StoredBytes = -1;  // the screen as the game holds it (-1: not a stored screen)
  std::int64_t LineBytes = 0;     // what arrived at the far end
};

// A figure measured beside its floor, the same measure of a program that does the least a
// process on that kind of line can do.
struct Figure {
  std::string Name;
  std::string Variant;
  std::string Unit;
  double Door = 0;
  double Floor = 0;
  std::string FloorIs;  // what the floor is
  std::string Target;   // what the door aims at, in words
};

struct Report {
  std::vector<WireRow> Wire;
  std::vector<Figure> Figures;
  std::vector<std::string> Notes;  // load on the machine, options, figures that could not be taken
};

// The table for a terminal.
std::string FormatTable(const Report& report);
std::string FormatJson(const Report& report);

// The middle of the samples (the upper one of an even count); 0 when there are none.
double Median(std::vector<double> values);
