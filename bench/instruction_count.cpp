// Counting instructions to the first write under callgrind.
#include "bench/instruction_count.h"

#include <fstream>

namespace {

const char* const CountFile = "callgrind.out";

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

std::optional<std::int64_t> InstructionsBeforeFirstWrite(const std::filesystem::path& folder) {
  // Each dump is a file of its own, numbered from 1; its header sums what it holds.
  std::ifstream dump(folder / (std::string(CountFile) + ".1"));
  std::string line;
  while (std::getline(dump, line)) {
    if (line.rfind("summary: ", 0) == 0) return std::stoll(line.substr(9));
  }
  return std::nullopt;
}
