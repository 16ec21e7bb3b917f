// Player files for the tests, written and read byte for byte: records built from their fields,
// whole tables, and the caller set up as the drop file would give them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One 80-byte record of the player file.
struct RecordFields {
  std::string Name;
  std::string LastPlayed;
  std::string MonthScore;
  std::string Days = std::string(31, 'O');
};

std::string RecordBytes(const RecordFields& fields);
// The player file of the working directory holding these records.
void WritePlayerFile(const std::vector<RecordFields>& records);
// The records of a player file's bytes; a failure when they are not a whole number of records,
// or a field's length byte goes beyond the field.
std::vector<RecordFields> PlayerFileFields(const std::string& bytes);
// The records of the working directory's player file, as above; a failure too when it is missing.
std::vector<RecordFields> ReadPlayerFileFields();
// The names of the player file's records in file order, and their scores.
std::vector<std::string> StandingNames();
std::vector<std::string> StandingScores();

// The caller of the visit as the drop file names them, at the local console, output ready, with
// an hour from now to play.
void SetCaller(const std::string& firstName, const std::string& lastName);
