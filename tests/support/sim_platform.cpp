// The simulated platform: a virtual clock, scripted keys and recorded output.
#include "tests/support/sim_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <stdexcept>

#include "door/game/door_state_reset.h"
#include "door/serial/com_port.h"
#include "platform/files/posix/file_calls.h"
#include "platform/line/handed_line.h"
#include "platform/machine/machine.h"
#include "platform/terminal/line_input.h"
#include "tests/support/sim_line.h"

namespace {

constexpr std::int64_t MsPerDay = 24LL * 60 * 60 * 1000;
// A procedure that waits this long on the virtual clock with no key to come is stuck.
constexpr std::int64_t StallLimitMs = 3LL * MsPerDay;

struct ScriptedKey {
  std::int64_t AtMs;
  std::uint8_t Key;
};

struct SimIdle {};

struct Simulation {
  bool StopWhenIdle = false;   // a halt with no key left to come stops the procedure
  std::int64_t DayNumber = 0;  // days since 1970-01-01
  std::int64_t StartMs = 0;    // the moment the simulation started, since 1970-01-01
  std::int64_t NowMs = 0;
  std::deque<ScriptedKey> Keys;
  bool KeyboardClosed = false;  // no key comes after those scripted
  bool InputScripted = false;   // standard input is a file or a pipe, not the keyboard
  std::string Input;            // its bytes
  std::size_t InputRead = 0;    // how many of them were read
  std::string StandardOutput;
  std::string ConsoleBytes;
  std::size_t ConsoleBytesTaken = 0;
  std::vector<SimTone> Tones;
  std::optional<unsigned> SoundingHertz;
  std::int64_t SoundStartMs = 0;
  int ConsoleRows = ScreenRows;  // the rows the sysop's terminal shows
};

Simulation Sim;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CalendarDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  CalendarDate date;
  date.Day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  date.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.Year = static_cast<int>(yearOfEra + era * 400 + (date.Month <= 2));
  return date;
}

struct SimStall : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Nothing more will come: no key and no byte or change on the line.
bool NothingScripted() {
  return Sim.Keys.empty() && !NextSimLineEvent();
}

void CheckStall() {
  if (NothingScripted() && Sim.NowMs - Sim.StartMs > StallLimitMs) {
    throw SimStall("the door waits for a key that no script will type");
  }
}

void SimConsoleOutput(std::string_view text) {
  Sim.ConsoleBytes.append(text);
}
void SimPresentConsole(const ScreenModel&) {}

bool SimKeyWaiting() {
  return !Sim.Keys.empty() && Sim.Keys.front().AtMs <= Sim.NowMs;
}

std::uint8_t SimReadKey() {
  if (Sim.Keys.empty()) throw SimStall("a key is read and no script types one");
  if (Sim.Keys.front().AtMs > Sim.NowMs) Sim.NowMs = Sim.Keys.front().AtMs;
  std::uint8_t key = Sim.Keys.front().Key;
  Sim.Keys.pop_front();
  return key;
}

bool SimKeyboardAnswers() {
  return !Sim.InputScripted && !(Sim.KeyboardClosed && Sim.Keys.empty());
}

int SimReadInputByte() {
  if (Sim.InputRead == Sim.Input.size()) return -1;
  return static_cast<std::uint8_t>(Sim.Input[Sim.InputRead++]);
}

bool SimWriteStandardOutput(std::string_view text) {
  Sim.StandardOutput.append(text);
  return true;
}

void SimSoundOn(unsigned hertz) {
  Sim.SoundingHertz = hertz;
  Sim.SoundStartMs = Sim.NowMs;
}

void SimSoundOff() {
  if (Sim.SoundingHertz) Sim.Tones.push_back({*Sim.SoundingHertz, Sim.SoundStartMs, Sim.NowMs});
  Sim.SoundingHertz.reset();
}

TimeOfDay SimReadTimeOfDay() {
  std::int64_t ms = Sim.NowMs % MsPerDay;
  TimeOfDay time;
  time.Hour = static_cast<int>(ms / 3600000);
  time.Minute = static_cast<int>(ms / 60000 % 60);
  time.Second = static_cast<int>(ms / 1000 % 60);
  time.Hundredths = static_cast<int>(ms / 10 % 100);
  return time;
}

CalendarDate SimReadDate() {
  return CivilFromDays(Sim.NowMs / MsPerDay);
}

void SimDelay(unsigned milliseconds) {
  // The line goes on meanwhile: what is due by the end has arrived and been handled.
  ServiceSerialLines();
  Sim.NowMs += milliseconds;
  ServiceSerialLines();
}

// A halt sleeps until the next key or line event arrives or the next second begins, whichever
// is first.
void SimHalt() {
  // Like HLT, the halt ends at once when an interrupt came (a byte, the line taking bytes),
  // here or since the last halt ended, after the program looked for what it waits for.
  ServiceSerialLines();
  if (SimKeyWaiting() || InterruptedSinceHalt()) {
    EndHalt();
    return;
  }
  if (Sim.StopWhenIdle && NothingScripted()) throw SimIdle{};
  std::int64_t next = (Sim.NowMs / 1000 + 1) * 1000;
  if (!Sim.Keys.empty() && Sim.Keys.front().AtMs < next) next = Sim.Keys.front().AtMs;
  if (std::optional<std::int64_t> line = NextSimLineEvent())
    next = std::max(Sim.NowMs, std::min(next, *line));
  Sim.NowMs = next;
  ServiceSerialLines();
  EndHalt();
  CheckStall();
}

void ScriptKeys(std::int64_t atMs, std::string_view keys) {
  for (char key : keys) Sim.Keys.push_back({atMs, static_cast<std::uint8_t>(key)});
}

}  // namespace

void StartSimulation(int year, int month, int day, int hour, int minute, int second) {
  // A port that an earlier test left open is given back to the machine it was opened on.
  ComClose();
  Sim = Simulation();
  ResetSimLine();
  SetSimLineClock(&Sim.NowMs);
  Sim.NowMs =
      DaysFromCivil(year, month, day) * MsPerDay + ((hour * 60LL + minute) * 60 + second) * 1000;
  Sim.StartMs = Sim.NowMs;
  PlatformOps ops{};
  ops.ConsoleOutput = SimConsoleOutput;
  ops.PresentConsole = SimPresentConsole;
  ops.ConsoleRows = [] { return Sim.ConsoleRows; };
  ops.KeyWaiting = SimKeyWaiting;
  ops.ReadKey = SimReadKey;
  ops.SoundOn = SimSoundOn;
  ops.SoundOff = SimSoundOff;
  ops.ReadTimeOfDay = SimReadTimeOfDay;
  ops.ReadDate = SimReadDate;
  ops.Delay = SimDelay;
  ops.Halt = SimHalt;
  ops.OpenLine = OpenSimLine;
  ops.KeyboardAnswers = SimKeyboardAnswers;
  ops.ReadInputByte = SimReadInputByte;
  ops.WriteStandardOutput = SimWriteStandardOutput;
  InstallPlatform(ops);
  // The bound of a wait for a file's lock is measured on the virtual clock too.
  FileSystem.MonotonicMs = [] { return Sim.NowMs; };
  ResetLineInput();
  ResetHandedLines();
  ResetDoorState();
}

void SetSimConsoleRows(int rows) {
  Sim.ConsoleRows = rows;
}

void SetSimTime(int hour, int minute, int second) {
  Sim.NowMs = Sim.NowMs / MsPerDay * MsPerDay + ((hour * 60LL + minute) * 60 + second) * 1000;
}

void AdvanceSimClock(std::int64_t milliseconds) {
  Sim.NowMs += milliseconds;
}
std::int64_t SimElapsedMs() {
  return Sim.NowMs - Sim.StartMs;
}

void TypeKeys(std::string_view keys) {
  ScriptKeys(Sim.NowMs, keys);
}

void TypeKeysAfter(std::int64_t milliseconds, std::string_view keys) {
  // Keys arrive in script order: a later script never overtakes an earlier one.
  std::int64_t at = Sim.NowMs + milliseconds;
  if (!Sim.Keys.empty() && Sim.Keys.back().AtMs > at) at = Sim.Keys.back().AtMs;
  ScriptKeys(at, keys);
}

std::size_t PendingKeyCount() {
  return Sim.Keys.size();
}

void FeedStandardInput(std::string_view bytes) {
  Sim.InputScripted = true;
  Sim.Input.append(bytes);
}

void CloseKeyboard() {
  Sim.KeyboardClosed = true;
}

const std::string& SimStandardOutput() {
  return Sim.StandardOutput;
}

const std::string& SimConsoleBytes() {
  return Sim.ConsoleBytes;
}

std::string TakeNewConsoleBytes() {
  std::string fresh = Sim.ConsoleBytes.substr(Sim.ConsoleBytesTaken);
  Sim.ConsoleBytesTaken = Sim.ConsoleBytes.size();
  return fresh;
}

ScreenModel SimCallerScreen() {
  ScreenModel screen;
  screen.Feed(Sim.ConsoleBytes);
  return screen;
}

const std::vector<SimTone>& SimTones() {
  return Sim.Tones;
}

void ExpectStartUpErrorTones() {
  ASSERT_EQ(Sim.Tones.size(), 2u);
  EXPECT_EQ(Sim.Tones[0].Hertz, 1800u);
  EXPECT_EQ(Sim.Tones[0].EndMs - Sim.Tones[0].StartMs, 75);
  EXPECT_EQ(Sim.Tones[1].Hertz, 1400u);
  EXPECT_EQ(Sim.Tones[1].StartMs, Sim.Tones[0].EndMs);
  EXPECT_EQ(Sim.Tones[1].EndMs - Sim.Tones[1].StartMs, 75);
}

std::optional<int> RunUntilEnd(const std::function<void()>& procedure) {
  bool returned = false;
  int code = 0;
  try {
    code = RunProgram([&] {
      procedure();
      returned = true;
    });
  } catch (const SimStall& stall) {
    ADD_FAILURE() << stall.what();
    return std::nullopt;
  }
  if (returned) return std::nullopt;
  return code;
}

bool RunUntilIdle(const std::function<void()>& procedure) {
  Sim.StopWhenIdle = true;
  bool idle = false;
  try {
    procedure();
    ADD_FAILURE() << "the procedure returned instead of waiting for a key";
  } catch (const SimIdle&) {
    idle = true;
  } catch (const ProgramExit& exit) {
    ADD_FAILURE() << "the procedure ended the program with code " << exit.Code;
  }
  Sim.StopWhenIdle = false;
  return idle;
}
