// The instructions a program runs before its first writes, counted by valgrind's callgrind,
// which dumps its count before every call of write: the first dump holds everything from the
// first instruction of the dynamic loader up to the first byte leaving, the second what ran
// from there to the next write. A door on the local console writes its first screen in one
// write; on a line its first 64 bytes leave together as soon as the emulated UART has them, and
// the rest of the screen in the next write. So these are the costs of a start-up to the first byte
// and to the whole first screen, free of the noise of wall time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/far_end.h"

// The launch run under callgrind, its count and log in the folder given.
Launch UnderCallgrind(const Launch& launch, const std::string& valgrind,
                      const std::filesystem::path& folder);

struct InstructionCounts {
  std::int64_t BeforeFirstWrite = 0;
  std::int64_t BeforeSecondWrite = 0;  // to the first write when there was no other
};

// The counts of the dumps that a run of UnderCallgrind left in the folder; nothing when there is
// none.
std::optional<InstructionCounts> CountedWrites(const std::filesystem::path& folder);
