// The platform operations over the installed backend, the local console's screen model, and
// the exit chain.
#include "platform/seam/platform.h"

#include <algorithm>
#include <cstring>
#include <string>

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

}  // namespace

void InstallPlatform(const PlatformOps& ops) {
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
  // A backend that shows no console has all the rows there are.
  if (State().Ops.ConsoleRows == nullptr) return ScreenRows;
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

std::string FileErrorText(int errorNumber, std::string_view path) {
  return "File error " + std::to_string(errorNumber) + " (" + std::strerror(errorNumber) +
         "): " + HarmlessText(path);
}

void ReportFileError(int errorNumber, std::string_view path) {
  // The report goes below whatever the screen shows, on the local console only: the caller's
  // line may be the very thing that failed. It stays within the rows the sysop sees.
  int lastRow = ConsoleRowsShown();
  int row = std::min(ConsoleCursorRow() + 1, lastRow);
  ConsolePutAt(1, row, MakeAttribute(15, 0),
               FileErrorText(errorNumber, path).substr(0, ScreenColumns));
  EndProgram(errorNumber);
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
