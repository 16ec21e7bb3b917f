// Printing and writing the benchmarks' results.
#include "bench/report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int LineRates[] = {2400, 9600, 38400};

// A byte on an asynchronous line is ten bits: start, eight data bits, stop.
double SecondsAt(std::int64_t bytes, int rate) {
  return static_cast<double>(bytes) * 10.0 / rate;
}

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Padded(std::string text, std::size_t width, bool right = false) {
  if (text.size() >= width) return text + " ";
  std::string pad(width - text.size(), ' ');
  return (right ? pad + text : text + pad) + " ";
}

// Enough digits for figures from nanoseconds to megabytes.
std::string Value(double value) {
  if (value == 0) return "0";
  if (value >= 100) return Printed("%.0f", value);
  if (value >= 1) return Printed("%.2f", value);
  return Printed("%.4f", value);
}

std::string Ratio(double door, double floor) {
  return floor > 0 ? Printed("%.2f", door / floor) : "-";
}

std::string GoalText(const Figure& figure) {
  switch (figure.Target.Kind) {
    case GoalKind::RatioAtMost:
      return "at most " + Printed("%.3g", figure.Target.Limit) + "x floor";
    case GoalKind::AtMost:
      return "at most " + Printed("%.3g", figure.Target.Limit) +
             (figure.Unit.empty() ? "" : " " + figure.Unit);
    case GoalKind::None:
      break;
  }
  return "-";
}

std::string MetText(const Figure& figure) {
  if (figure.Target.Kind == GoalKind::None) return "-";
  return Meets(figure) ? "yes" : "NO";
}

const char* MetJson(const Figure& figure) {
  if (figure.Target.Kind == GoalKind::None) return "null";
  return Meets(figure) ? "true" : "false";
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char character : text) {
    if (character == '"' || character == '\\') out += '\\';
    out += character;
  }
  return out + "\"";
}

}  // namespace

std::string FormatTable(const Report& report) {
  std::string out = "Bytes on the line\n";
  out += Padded("screen", 24) + Padded("variant", 14) + Padded("stored", 8, true) +
         Padded("far end", 8, true);
  for (int rate : LineRates) out += Padded(std::to_string(rate) + " s", 10, true);
  out += "\n";
  for (const WireRow& row : report.Wire) {
    out += Padded(row.What, 24) + Padded(row.Variant, 14) +
           Padded(row.StoredBytes < 0 ? "-" : std::to_string(row.StoredBytes), 8, true) +
           Padded(std::to_string(row.LineBytes), 8, true);
    for (int rate : LineRates)
      out += Padded(Printed("%.2f", SecondsAt(row.LineBytes, rate)), 10, true);
    out += "\n";
  }
  out += "\nFigures beside their floors (runs: median, the least beside it)\n";
  out += Padded("figure", 31) + Padded("variant", 12) + Padded("door", 10, true) +
         Padded("floor", 10, true) + Padded("unit", 5) + Padded("door/floor", 10, true) +
         Padded("least door", 10, true) + Padded("least floor", 11, true) + Padded("target", 18) +
         Padded("met", 4) + "floor is\n";
  for (const Figure& figure : report.Figures) {
    out += Padded(figure.Name, 31) + Padded(figure.Variant, 12) +
           Padded(Value(figure.Door), 10, true) + Padded(Value(figure.Floor), 10, true) +
           Padded(figure.Unit, 5) + Padded(Ratio(figure.Door, figure.Floor), 10, true) +
           Padded(figure.DoorLeast < 0 ? "-" : Value(figure.DoorLeast), 10, true) +
           Padded(figure.FloorLeast < 0 ? "-" : Value(figure.FloorLeast), 11, true) +
           Padded(GoalText(figure), 18) + Padded(MetText(figure), 4) + figure.FloorIs + "\n";
  }
  for (const std::string& note : report.Notes) out += "note: " + note + "\n";
  return out;
}

std::string FormatJson(const Report& report) {
  std::string out = "{\n  \"wire\": [";
  const char* separator = "\n";
  for (const WireRow& row : report.Wire) {
    out += separator;
    out +=
        "    {\"what\": " + Quoted(row.What) + ", \"variant\": " + Quoted(row.Variant) +
        ", \"stored_bytes\": " + (row.StoredBytes < 0 ? "null" : std::to_string(row.StoredBytes)) +
        ", \"line_bytes\": " + std::to_string(row.LineBytes);
    for (int rate : LineRates)
      out += ", \"seconds_at_" + std::to_string(rate) +
             "\": " + Printed("%.3f", SecondsAt(row.LineBytes, rate));
    out += "}";
    separator = ",\n";
  }
  out += "\n  ],\n  \"figures\": [";
  separator = "\n";
  for (const Figure& figure : report.Figures) {
    out += separator;
    out += "    {\"figure\": " + Quoted(figure.Name) + ", \"variant\": " + Quoted(figure.Variant) +
           ", \"unit\": " + Quoted(figure.Unit) + ", \"door\": " + Printed("%.6g", figure.Door) +
           ", \"floor\": " + Printed("%.6g", figure.Floor) +
           ", \"floor_is\": " + Quoted(figure.FloorIs) +
           ", \"target\": " + Quoted(GoalText(figure)) + ", \"met\": " + MetJson(figure);
    if (figure.DoorLeast >= 0) out += ", \"door_least\": " + Printed("%.6g", figure.DoorLeast);
    if (figure.FloorLeast >= 0) out += ", \"floor_least\": " + Printed("%.6g", figure.FloorLeast);
    out += "}";
    separator = ",\n";
  }
  out += "\n  ],\n  \"notes\": [";
  separator = "\n";
  for (const std::string& note : report.Notes) {
    out += separator + std::string("    ") + Quoted(note);
    separator = ",\n";
  }
  return out + "\n  ]\n}\n";
}

Goal RatioAtMost(double limit) {
  return {GoalKind::RatioAtMost, limit};
}

Goal AtMost(double limit) {
  return {GoalKind::AtMost, limit};
}

bool Meets(const Figure& figure) {
  switch (figure.Target.Kind) {
    case GoalKind::RatioAtMost:
      return figure.Door <= figure.Target.Limit * figure.Floor;
    case GoalKind::AtMost:
      return figure.Door <= figure.Target.Limit;
    case GoalKind::None:
      break;
  }
  return true;
}

double Least(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void InTurn(int rounds, const std::vector<std::function<void()>>& steps) {
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t step = 0; step < steps.size(); ++step)
      steps[(static_cast<std::size_t>(round) + step) % steps.size()]();
  }
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
