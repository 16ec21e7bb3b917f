// Files past 4 GiB and a clock past January 2038 on every target: a 32-bit build must ask the C
// library for 64-bit file offsets and time (the armhf toolchain file does), or a large file in
// the door's folder would not open and the month's dates would wrap in 2038.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "tests/support/scratch_dir.h"

namespace {

static_assert(sizeof(off_t) == 8, "file offsets must be 64 bits: build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(std::time_t) == 8, "the clock must be 64 bits: build with _TIME_BITS=64");

TEST(WideFiles, AFileLargerThanFourGibibytesOpensAndReadsFromItsStart) {
  ScratchDir directory;
  directory.WriteFile("big.dat", "START");
  const std::string path = (directory.Path() / "big.dat").string();
  // Sparse: the blocks past the first are never written.
  ASSERT_EQ(truncate(path.c_str(), off_t{5} << 30), 0) << std::strerror(errno);
  std::optional<std::string> start = ReadFileStart(path, 5);
  ASSERT_TRUE(start) << std::strerror(errno);
  EXPECT_EQ(*start, "START");
}

}  // namespace
