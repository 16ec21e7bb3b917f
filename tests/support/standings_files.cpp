// Player files for the tests.
#include "tests/support/standings_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "door/startup/drop_file.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"

namespace {

void PutField(std::string& bytes, std::size_t at, std::size_t capacity, std::string_view text) {
  bytes[at] = static_cast<char>(text.size());
  bytes.replace(at + 1, text.size(), text);
  EXPECT_LE(text.size(), capacity) << "a fixture's field is too long: " << text;
}

std::string FieldAt(const std::string& bytes, std::size_t at, std::size_t capacity) {
  auto length = static_cast<unsigned char>(bytes[at]);
  EXPECT_LE(length, capacity) << "length byte at " << at;
  return bytes.substr(at + 1, std::min<std::size_t>(length, capacity));
}

}  // namespace

std::string RecordBytes(const RecordFields& fields) {
  std::string bytes(80, '\0');
  PutField(bytes, 0, 25, fields.Name);
  PutField(bytes, 26, 10, fields.LastPlayed);
  PutField(bytes, 37, 10, fields.MonthScore);
  PutField(bytes, 48, 31, fields.Days);
  return bytes;
}

void WritePlayerFile(const std::vector<RecordFields>& records) {
  std::string bytes;
  for (const RecordFields& record : records) bytes += RecordBytes(record);
  std::ofstream("tolvex.dat", std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<RecordFields> PlayerFileFields(const std::string& bytes) {
  std::vector<RecordFields> records;
  EXPECT_EQ(bytes.size() % 80, 0u) << "the player file is not whole records";
  for (std::size_t at = 0; at + 80 <= bytes.size(); at += 80) {
    std::string record = bytes.substr(at, 80);
    records.push_back({FieldAt(record, 0, 25), FieldAt(record, 26, 10), FieldAt(record, 37, 10),
                       FieldAt(record, 48, 31)});
  }
  return records;
}

std::vector<RecordFields> ReadPlayerFileFields() {
  std::optional<std::string> bytes = ReadWholeFile("tolvex.dat");
  if (!bytes) {
    ADD_FAILURE() << "no player file";
    return {};
  }
  return PlayerFileFields(*bytes);
}

std::vector<std::string> StandingNames() {
  std::vector<std::string> names;
  for (const RecordFields& record : ReadPlayerFileFields()) names.push_back(record.Name);
  return names;
}

std::vector<std::string> StandingScores() {
  std::vector<std::string> scores;
  for (const RecordFields& record : ReadPlayerFileFields()) scores.push_back(record.MonthScore);
  return scores;
}

void SetCaller(const std::string& firstName, const std::string& lastName) {
  InitOutput();
  LocalMode = true;
  CallerInfo.FirstName = firstName;
  CallerInfo.LastName = lastName;
  CallerInfo.SpeedText = "0 BA";
  CallerInfo.TimeAllowedText = "60";
  CallerInfo.AnsiFlag = "1";
  // The hour allowed counts from now, as the start-up counts it: time up ends a visit on any
  // screen, and a caller whose limit was never set would have none left.
  TimeOfDay now = ReadTimeOfDay();
  StartMinute = static_cast<std::int16_t>(now.Hour * 60 + now.Minute);
  EndMinute = static_cast<std::int16_t>(StartMinute + 60);
}
