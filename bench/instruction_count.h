// The instructions a program runs before its first write, counted by valgrind's callgrind,
// which dumps its count before every call of write: the first dump holds everything from the
// first instruction of the dynamic loader up to the first byte leaving. The programs measured
// write their first screen to the caller in one write and nothing before it, so this is the
// cost of a start-up to the first byte, free of the noise of wall time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/far_end.h"

// The launch run under callgrind, its count and log in the folder given.
Launch UnderCallgrind(const Launch& launch, const std::string& valgrind,
                      const std::filesystem::path& folder);

// The count of the first dump that a run of UnderCallgrind left in the folder; nothing when
// there is none.
std::optional<std::int64_t> InstructionsBeforeFirstWrite(const std::filesystem::path& folder);
