// The store benchmarks' shared steps, on the door's library and the portable clock alone.
#include "bench/store_steps.h"

#include <cstdio>
#include <cstdlib>

#include "bench/report.h"
#include "door/board/game_state.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "door/records/player_file.h"
#include "door/startup/drop_file.h"
#include "platform/seam/quiet_backend.h"

namespace {

std::string PlayerName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "%02d", number);
  return name;
}

double MicrosecondsOf(const std::function<void()>& operation) {
  std::int64_t start = NowNs();
  operation();
  return static_cast<double>(NowNs() - start) / 1000.0;
}

}  // namespace

std::string PlayerFileOf(int count, const std::string& lastPlayed) {
  std::string bytes;
  for (int number = 1; number <= count; ++number) {
    PlayerRecord record;
    record.Name = "PLAYER " + PlayerName(number);
    record.LastPlayed = lastPlayed;
    record.MonthScore = std::to_string(1000000 - number * 1000);
    record.Days = std::string(DayCount, 'O');
    bytes += WritePlayerRecord(record);
  }
  return bytes;
}

std::string MonthDayYear(CalendarDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.Month, date.Day, date.Year);
  return text;
}

void AdmitNodeCaller(int node, CalendarDate played) {
  InstallQuietPlatform(played);
  CallerInfo.FirstName = "PLAYER";
  CallerInfo.LastName = PlayerName(node);
  // A node that finds another holding the lock looks at its caller's time and line while it
  // waits, as the door does: the caller has an hour, at the console, where no carrier is lost.
  CallerInfo.TimeAllowedText = "60";
  ComputeEndMinute();
  LocalMode = true;
  AdmitPlayer();
}

void StoreOnce() {
  GameState.ScoreText = "100";
  StoreScore();
}

std::vector<double> MedianTimesInTurn(int samples, const std::function<void()>& first,
                                      const std::function<void()>& second) {
  std::vector<double> firstTimes;
  std::vector<double> secondTimes;
  InTurn(samples, {[&] { firstTimes.push_back(MicrosecondsOf(first)); },
                   [&] { secondTimes.push_back(MicrosecondsOf(second)); }});
  return {Median(firstTimes), Median(secondTimes)};
}

double CountUntil(std::int64_t deadlineNs, const std::function<void()>& operation) {
  double count = 0;
  while (NowNs() < deadlineNs) {
    operation();
    ++count;
  }
  return count;
}

std::vector<double> MillisecondsAndGrowth(const std::function<void()>& operation,
                                          const std::function<double()>& peakKiB) {
  double before = peakKiB();
  std::int64_t start = NowNs();
  operation();
  double ms = static_cast<double>(NowNs() - start) / 1e6;
  return {ms, peakKiB() - before};
}

double Sum(const std::vector<double>& values) {
  double sum = 0;
  for (double value : values) sum += value;
  return sum;
}

std::string LinesOfNumbers(const std::vector<double>& numbers) {
  std::string text;
  for (double number : numbers) text += std::to_string(number) + "\n";
  return text;
}

std::vector<double> NumbersOfLines(const std::string& text) {
  std::vector<double> numbers;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    numbers.push_back(std::atof(text.substr(at, end - at).c_str()));
    at = end + 1;
  }
  return numbers;
}
