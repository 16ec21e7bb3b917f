// Replacements of the file calls stacked on one another: the injected fault and a test's own
// replacement each go on to the entry they wrapped, in either order, so both act on every
// write and the bytes still reach the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/posix/file_calls.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seam_faults.h"

namespace {

// A fault of the test's own: no write takes more than four bytes. It keeps the sizes it was
// asked to write, and the write it wrapped.
std::vector<size_t> Asked;
decltype(FileSystemCalls::Write) WriteUnder = nullptr;

ssize_t FourBytesAtMost(int descriptor, const void* buffer, size_t size) {
  Asked.push_back(size);
  return WriteUnder(descriptor, buffer, std::min<size_t>(size, 4));
}

void CapWrites() {
  WriteUnder = FileSystem.Write;
  FileSystem.Write = FourBytesAtMost;
}

// The injected fault: the first write to the file writes half of what it is offered.
void HalveTheFirstWrite() {
  InjectSeamFault({SeamTarget::FileWrite, 1, 0, false, "standings"});
}

TEST(StackedFaultsTest, EachWrapperGoesOnToTheOneItWrapped) {
  struct Case {
    const char* Name;
    void (*Below)();
    void (*Above)();
    std::vector<size_t> Asked;  // what the test's own replacement was asked to write
  };
  // "twelve bytes": below the fault, the cap is asked the 6 the fault lets through, then the 8
  // left after the cap wrote 4, then the last 4. Above it, the cap passes 4 of the 12 down and
  // the fault halves them, so 10 are left, then 6, then 2.
  const Case cases[] = {
      {"the test's own below the fault", CapWrites, HalveTheFirstWrite, {6, 8, 4}},
      {"the test's own above the fault", HalveTheFirstWrite, CapWrites, {12, 10, 6, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    Asked.clear();
    c.Below();
    c.Above();
    EXPECT_EQ(ReplaceFile("standings.dat", "twelve bytes"), 0);
    EXPECT_EQ(ReadWholeFile("standings.dat"), "twelve bytes");
    EXPECT_EQ(Asked, c.Asked);
    EXPECT_EQ(SeamFaultsStruck(), 1);

    // Cleared, the fault gives back what it wrapped, or, below the test's own, passes on.
    ClearSeamFaults();
    EXPECT_EQ(FileSystem.Write, FourBytesAtMost);
    Asked.clear();
    EXPECT_EQ(ReplaceFile("standings.dat", "twelve again"), 0);
    EXPECT_EQ(ReadWholeFile("standings.dat"), "twelve again");
    EXPECT_EQ(Asked, (std::vector<size_t>{12, 8, 4}));
    RestoreFileSystem();
  }
}

}  // namespace
