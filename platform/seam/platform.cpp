// The platform operations over the installed backend, the local console's screen model, and
// the exit chain.
#include "platform/seam/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/machine/machine.h"
#include "platform/text/cp437.h"

namespace {

struct PlatformState {
  PlatformOps Ops{};                // the installed backend
  ScreenModel LocalScreen;          // what the sysop's console shows
  ExitHandler ExitChain = nullptr;  // the handler that runs first at the end of the program
};

PlatformState& State() {
  static PlatformState state;
  return state;
}

void PresentConsole() {
  State().Ops.PresentConsole(State().LocalScreen);
}

// The name of the first entry that the table leaves empty, or nothing when it fills them all.
const char* EmptyEntry(const PlatformOps& ops) {
  const std::pair<const char*, bool> entries[] = {
      {"ConsoleOutput", ops.ConsoleOutput == nullptr},
      {"PresentConsole", ops.PresentConsole == nullptr},
      {"ConsoleRows", ops.ConsoleRows == nullptr},
      {"KeyWaiting", ops.KeyWaiting == nullptr},
      {"ReadKey", ops.ReadKey == nullptr},
      {"SoundOn", ops.SoundOn == nullptr},
      {"SoundOff", ops.SoundOff == nullptr},
      {"ReadTimeOfDay", ops.ReadTimeOfDay == nullptr},
      {"ReadDate", ops.ReadDate == nullptr},
      {"Delay", ops.Delay == nullptr},
      {"Halt", ops.Halt == nullptr},
      {"OpenLine", ops.OpenLine == nullptr},
      {"KeyboardAnswers", ops.KeyboardAnswers == nullptr},
      {"ReadInputByte", ops.ReadInputByte == nullptr},
      {"WriteStandardOutput", ops.WriteStandardOutput == nullptr},
  };
  // An entry added to the table and not to this list would go unchecked.
  static_assert(sizeof(PlatformOps) == std::extent_v<decltype(entries)> * sizeof(void (*)()));
  for (const auto& [name, empty] : entries)
    if (empty) return name;
  return nullptr;
}

}  // namespace

void InstallPlatform(const PlatformOps& ops) {
  // An empty entry would crash the program at its first use, far from the backend that left it
  // out; the backend is refused here instead, and the one installed stays.
  if (const char* empty = EmptyEntry(ops))
    throw std::invalid_argument(std::string("InstallPlatform: the backend leaves ") + empty +
                                " empty");
  State().Ops = ops;
  State().LocalScreen = ScreenModel();
  State().ExitChain = nullptr;
  ResetMachine(ops.OpenLine);
}

const PlatformOps& InstalledPlatform() {
  return State().Ops;
}

void ConsoleWrite(std::string_view cp437Text) {
  State().Ops.ConsoleOutput(cp437Text);
  State().LocalScreen.Feed(cp437Text);
  PresentConsole();
}

void ConsolePutAt(int column, int row, std::uint8_t attribute, std::string_view cp437Text) {
  State().LocalScreen.PutAt(column, row, attribute, cp437Text);
  PresentConsole();
}

int ConsolePutLine(int row, std::uint8_t attribute, std::string_view cp437Text) {
  do {
    ConsolePutAt(1, row, attribute, cp437Text.substr(0, ScreenColumns));
    cp437Text.remove_prefix(std::min<std::size_t>(cp437Text.size(), ScreenColumns));
    ++row;
  } while (!cp437Text.empty());
  return row;
}

void ConsoleClear(std::uint8_t attribute) {
  State().LocalScreen.Clear(attribute);
  PresentConsole();
}

int ConsoleCursorColumn() {
  return State().LocalScreen.CursorColumn();
}
int ConsoleCursorRow() {
  return State().LocalScreen.CursorRow();
}
const ScreenModel& ConsoleScreen() {
  return State().LocalScreen;
}
int ConsoleRowsShown() {
  return std::clamp(State().Ops.ConsoleRows(), 1, ScreenRows);
}

bool KeyWaiting() {
  return State().Ops.KeyWaiting();
}
std::uint8_t ReadKey() {
  return State().Ops.ReadKey();
}
void SoundOn(unsigned hertz) {
  State().Ops.SoundOn(hertz);
}
void SoundOff() {
  State().Ops.SoundOff();
}
TimeOfDay ReadTimeOfDay() {
  return State().Ops.ReadTimeOfDay();
}
CalendarDate ReadDate() {
  return State().Ops.ReadDate();
}
void Delay(unsigned milliseconds) {
  State().Ops.Delay(milliseconds);
}
void Halt() {
  State().Ops.Halt();
}
bool KeyboardAnswers() {
  return State().Ops.KeyboardAnswers();
}
int ReadInputByte() {
  return State().Ops.ReadInputByte();
}
bool WriteStandardOutput(std::string_view text) {
  return State().Ops.WriteStandardOutput(text);
}

ExitHandler GetExitHandler() {
  return State().ExitChain;
}
void SetExitHandler(ExitHandler handler) {
  State().ExitChain = handler;
}

void EndProgram(int code) {
  throw ProgramExit{code};
}
void EndSession() {
  EndProgram(0);
}

namespace {

// A report's error number, and the exit code it gives, are Linux's on every system, so that a
// host's scripts and a sysop's notes read the same wherever the door runs: the C libraries of
// other systems number and word these few otherwise (Windows's says 138 for a lock that waited
// too long). On Linux the table names each number as it is.
struct LinuxError {
  int Number;
  int LinuxNumber;
  const char* Text;
};
constexpr LinuxError LinuxErrors[] = {
    {ETIMEDOUT, 110, "Connection timed out"},
    {EDEADLK, 35, "Resource deadlock avoided"},
    {ENAMETOOLONG, 36, "File name too long"},
};

const LinuxError* LinuxErrorOf(int errorNumber) {
  for (const LinuxError& error : LinuxErrors) {
    if (error.Number == errorNumber) return &error;
  }
  return nullptr;
}

}  // namespace

int LinuxErrorNumber(int errorNumber) {
  const LinuxError* error = LinuxErrorOf(errorNumber);
  return error != nullptr ? error->LinuxNumber : errorNumber;
}

std::string FileErrorText(int errorNumber, std::string_view path) {
  const LinuxError* error = LinuxErrorOf(errorNumber);
  return "File error " + std::to_string(LinuxErrorNumber(errorNumber)) + " (" +
         (error != nullptr ? error->Text : std::strerror(errorNumber)) + "): " + HarmlessText(path);
}

void ReportFileError(int errorNumber, std::string_view path) {
  // The report goes below whatever the screen shows, on the local console only: the caller's
  // line may be the very thing that failed. It stays within the rows the sysop sees.
  int lastRow = ConsoleRowsShown();
  int row = std::min(ConsoleCursorRow() + 1, lastRow);
  ConsolePutAt(1, row, MakeAttribute(15, 0),
               FileErrorText(errorNumber, path).substr(0, ScreenColumns));
  EndProgram(LinuxErrorNumber(errorNumber));
}

int RunProgram(const std::function<void()>& body) {
  int code = 0;
  try {
    body();
  } catch (const ProgramExit& exit) {
    code = exit.Code;
  }
  // Each handler reinstates the one it saved, so the loop walks the whole chain once.
  while (ExitHandler handler = State().ExitChain) {
    State().ExitChain = nullptr;
    try {
      handler();
    } catch (const ProgramExit& exit) {
      code = exit.Code;
    }
  }
  // After the serial driver has given the ports back: the devices behind them as found.
  CloseSerialLines();
  return code;
}
