// Counting instructions to the first write under callgrind.
#include "bench/instruction_count.h"

#include <fstream>

namespace {

const char* const CountFile = "callgrind.out";

std::optional<std::int64_t> DumpSummary(const std::filesystem::path& folder, int number) {
  std::ifstream dump(folder / (std::string(CountFile) + "." + std::to_string(number)));
  std::string line;
  while (std::getline(dump, line)) {
    if (line.rfind("summary: ", 0) == 0) return std::stoll(line.substr(9));
  }
  return std::nullopt;
}

}  // namespace

Launch UnderCallgrind(const Launch& launch, const std::string& valgrind,
                      const std::filesystem::path& folder) {
  Launch counted = launch;
  counted.Program = valgrind;
  // Valgrind's own messages go to a log, not to the far end that is measured.
  counted.Arguments = {"--tool=callgrind", "--dump-before=write",
                       "--log-file=" + (folder / "valgrind.log").string(),
                       "--callgrind-out-file=" + (folder / CountFile).string(), launch.Program};
  counted.Arguments.insert(counted.Arguments.end(), launch.Arguments.begin(),
                           launch.Arguments.end());
  return counted;
}

std::optional<InstructionCounts> CountedWrites(const std::filesystem::path& folder) {
  // Each dump is a file of its own, numbered from 1; its header sums what it holds.
  std::optional<std::int64_t> first = DumpSummary(folder, 1);
  if (!first) return std::nullopt;
  std::optional<std::int64_t> second = DumpSummary(folder, 2);
  return InstructionCounts{*first, *first + second.value_or(0)};
}
