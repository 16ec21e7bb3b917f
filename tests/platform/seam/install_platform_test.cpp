// The backend table's completeness: InstallPlatform refuses a table with an empty entry, and the
// backends of the tests and the fuzz targets fill every one.
#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/seam/platform.h"
#include "platform/seam/quiet_backend.h"
#include "tests/support/sim_platform.h"

namespace {

// One entry of the table: its name, and how to empty it and to see whether it is filled.
struct Entry {
  const char* Name;
  void (*Empty)(PlatformOps& ops);
  bool (*Filled)(const PlatformOps& ops);
};

template <auto Member>
constexpr Entry EntryOf(const char* name) {
  return {name, [](PlatformOps& ops) { ops.*Member = nullptr; },
          [](const PlatformOps& ops) { return ops.*Member != nullptr; }};
}

constexpr Entry Entries[] = {
    EntryOf<&PlatformOps::ConsoleOutput>("ConsoleOutput"),
    EntryOf<&PlatformOps::PresentConsole>("PresentConsole"),
    EntryOf<&PlatformOps::ConsoleRows>("ConsoleRows"),
    EntryOf<&PlatformOps::KeyWaiting>("KeyWaiting"),
    EntryOf<&PlatformOps::ReadKey>("ReadKey"),
    EntryOf<&PlatformOps::SoundOn>("SoundOn"),
    EntryOf<&PlatformOps::SoundOff>("SoundOff"),
    EntryOf<&PlatformOps::ReadTimeOfDay>("ReadTimeOfDay"),
    EntryOf<&PlatformOps::ReadDate>("ReadDate"),
    EntryOf<&PlatformOps::Delay>("Delay"),
    EntryOf<&PlatformOps::Halt>("Halt"),
    EntryOf<&PlatformOps::OpenLine>("OpenLine"),
    EntryOf<&PlatformOps::KeyboardAnswers>("KeyboardAnswers"),
    EntryOf<&PlatformOps::ReadInputByte>("ReadInputByte"),
    EntryOf<&PlatformOps::WriteStandardOutput>("WriteStandardOutput"),
};
// An entry added to the table needs its case here.
static_assert(sizeof(PlatformOps) == std::size(Entries) * sizeof(void (*)()));

TEST(InstallPlatformTest, ATableWithAnEmptyEntryIsRefusedByItsName) {
  for (const Entry& entry : Entries) {
    SCOPED_TRACE(entry.Name);
    InstallQuietPlatform(CalendarDate{2001, 7, 9});
    ConsoleWrite("kept");
    PlatformOps ops = InstalledPlatform();
    entry.Empty(ops);
    std::string refusal;
    try {
      InstallPlatform(ops);
    } catch (const std::invalid_argument& error) {
      refusal = error.what();
    }
    EXPECT_EQ(refusal, std::string("InstallPlatform: the backend leaves ") + entry.Name + " empty");
    // The backend installed before is still there, its console as it was.
    EXPECT_TRUE(entry.Filled(InstalledPlatform()));
    EXPECT_EQ(ReadDate().Year, 2001);
    EXPECT_EQ(ConsoleScreen().RowText(1, 1, 4), "kept");
  }
}

// The quiet backend of the fuzz targets and the benchmarks, and the simulated one of the tests.
TEST(InstallPlatformTest, TheBackendsOfTheTestsFillEveryEntry) {
  const std::pair<const char*, void (*)()> backends[] = {
      {"quiet", [] { InstallQuietPlatform(); }},
      {"simulated", [] { StartSimulation(); }},
  };
  for (const auto& [name, install] : backends) EXPECT_NO_THROW(install()) << name;
}

// What the quiet backend answers for the entries that only a script or a transcript reaches:
// the keyboard is a terminal, a script is empty, and standard output takes everything.
TEST(InstallPlatformTest, TheQuietBackendsKeyboardAndStandardStreamsAnswerHarmlessly) {
  InstallQuietPlatform();
  EXPECT_TRUE(KeyboardAnswers());
  EXPECT_EQ(ReadInputByte(), -1);
  EXPECT_TRUE(WriteStandardOutput("a transcript"));
  EXPECT_EQ(ConsoleRowsShown(), ScreenRows);
}

}  // namespace
