// The quiet backend.
#include "platform/seam/quiet_backend.h"

#include "platform/line/serial_line.h"

namespace {

// The day the clock shows.
CalendarDate QuietDate;

void KeepNothing(std::string_view) {}
void ShowNothing(const ScreenModel&) {}
int AllRows() {
  return ScreenRows;
}
// A key is always there, so that a wait never spins on a clock that stands still, and
// reading it ends the program.
bool KeyAlwaysWaiting() {
  return true;
}
std::uint8_t NoKey() {
  EndSession();
}
void NoSound(unsigned) {}
void NoSoundOff() {}
TimeOfDay Noon() {
  return TimeOfDay{12, 0, 0, 0};
}
CalendarDate TheDay() {
  return QuietDate;
}
void NoDelay(unsigned) {}
void NoHalt() {}
bool NoLine(int, Line&) {
  return false;
}
// The keyboard is a terminal, so its keys come through ReadKey; a script read anyway is empty.
bool KeyboardThere() {
  return true;
}
int NoInputByte() {
  return -1;
}
// Standard output takes the transcript and keeps none of it.
bool DropOutput(std::string_view) {
  return true;
}

}  // namespace

void InstallQuietPlatform(CalendarDate date) {
  QuietDate = date;
  PlatformOps ops{};
  ops.ConsoleOutput = KeepNothing;
  ops.PresentConsole = ShowNothing;
  ops.ConsoleRows = AllRows;
  ops.KeyWaiting = KeyAlwaysWaiting;
  ops.ReadKey = NoKey;
  ops.SoundOn = NoSound;
  ops.SoundOff = NoSoundOff;
  ops.ReadTimeOfDay = Noon;
  ops.ReadDate = TheDay;
  ops.Delay = NoDelay;
  ops.Halt = NoHalt;
  ops.OpenLine = NoLine;
  ops.KeyboardAnswers = KeyboardThere;
  ops.ReadInputByte = NoInputByte;
  ops.WriteStandardOutput = DropOutput;
  InstallPlatform(ops);
}
