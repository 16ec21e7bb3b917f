// The seam between the door and the machine it runs on. The door's code reaches the console,
// keyboard, speaker, clock and the end of the program only through the operations below. Each
// of them goes through one table of backend operations: the real one drives a Linux terminal,
// the simulated one of the tests drives a virtual clock and scripted keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/line/serial_line.h"
#include "platform/text/screen_model.h"

/*
** Values the backends hand over.
*/
struct TimeOfDay {
  int Hour = 0;        // 0..23
  int Minute = 0;      // 0..59
  int Second = 0;      // 0..59
  int Hundredths = 0;  // 0..99
};

struct CalendarDate {
  int Year = 1970;
  int Month = 1;  // 1..12
  int Day = 1;    // 1..31
};

using ExitHandler = void (*)();

/*
** The backend table. A backend fills every entry; the console's screen model is kept above the
** backend, so both backends interpret the same bytes the same way.
*/
struct PlatformOps {
  // The local console: the bytes of one ANSI stream write, before the model took them.
  void (*ConsoleOutput)(std::string_view cp437Text);
  // The local console's picture changed; show it (the real terminal) or ignore it.
  void (*PresentConsole)(const ScreenModel& screen);
  // How many of the screen's rows the sysop sees: ScreenRows, or fewer while the terminal
  // keeps a smaller size of its own.
  int (*ConsoleRows)();
  // The keyboard: is a key waiting, and the next key (blocking). Extended keys come as a 0 and
  // then their scan code, as two keys.
  bool (*KeyWaiting)();
  std::uint8_t (*ReadKey)();
  // The speaker.
  void (*SoundOn)(unsigned hertz);
  void (*SoundOff)();
  // The clock, read at each use.
  TimeOfDay (*ReadTimeOfDay)();
  CalendarDate (*ReadDate)();
  void (*Delay)(unsigned milliseconds);
  // Sleeps until something may have happened: a key, a byte on the line, the line able to take
  // bytes again, a signal, at the latest the moment the clock's minute turns. Each wait also
  // watches the serial lines (AddSerialWaits) and services them afterwards (ServiceSerialLines,
  // platform/machine/machine.h). It does not sleep when an interrupt came since the last halt ended
  // (InterruptedSinceHalt): the program may have looked for its byte just before it.
  void (*Halt)();
  // Opens the device behind a COM port, the first time the program touches that UART.
  LineOpener OpenLine;
  // Whether the keyboard is a terminal that still answers. When it is not, standard input is a
  // file or a pipe (a script), read byte by byte: the next byte, or -1 at its end.
  bool (*KeyboardAnswers)();
  int (*ReadInputByte)();
  // Standard output as a plain stream beside the console's picture, for a transcript that a
  // log can hold; false (errno set) when it cannot be written.
  bool (*WriteStandardOutput)(std::string_view text);
};

// Installs the backend that every operation below goes through; the console is cleared. A table
// with an empty entry is refused: std::invalid_argument, naming the entry, and the backend
// installed before stays.
void InstallPlatform(const PlatformOps& ops);
// The backend installed. A program that wants an entry of its own copies this table, replaces
// that entry and installs the copy, so that every other entry stays filled.
const PlatformOps& InstalledPlatform();

/*
** The local console: an 80x25 screen in code page 437 that interprets ANSI as the caller's
** terminal does.
*/
// The ANSI output stream: the same bytes that the caller's terminal gets.
void ConsoleWrite(std::string_view cp437Text);
// Direct output at a cell, seen locally only; the tracked cursor does not move.
void ConsolePutAt(int column, int row, std::uint8_t attribute, std::string_view cp437Text);
// Direct output of a message line from column 1 of a row, going on at the next row past column
// 80 as the console does; the row after the text.
int ConsolePutLine(int row, std::uint8_t attribute, std::string_view cp437Text);
// Clears the local screen in the attribute given and homes the cursor.
void ConsoleClear(std::uint8_t attribute);
// The cursor's column (1..80) and row (1..25) after the last output.
int ConsoleCursorColumn();
int ConsoleCursorRow();
// The picture the sysop sees.
const ScreenModel& ConsoleScreen();
// How many rows of it the sysop's terminal shows (24 on a terminal that keeps 80x24). It may
// change at any wait, when the terminal is resized.
int ConsoleRowsShown();

/*
** Keyboard, speaker and clock.
*/
bool KeyWaiting();
std::uint8_t ReadKey();
void SoundOn(unsigned hertz);
void SoundOff();
TimeOfDay ReadTimeOfDay();
CalendarDate ReadDate();
void Delay(unsigned milliseconds);
void Halt();
bool KeyboardAnswers();
int ReadInputByte();
bool WriteStandardOutput(std::string_view text);

/*
** The end of the program. Handlers form a chain: a module saves the handler it finds, installs
** its own, and its own reinstates the saved one when it runs, so that the chain goes on.
*/
ExitHandler GetExitHandler();
void SetExitHandler(ExitHandler handler);

// Thrown to end the program; the outermost frame catches it, runs the chain and exits.
struct ProgramExit {
  int Code;
};

[[noreturn]] void EndProgram(int code);
// Every designed end of the door: exit code 0.
[[noreturn]] void EndSession();
// The words of a file error report: the error number (as Linux numbers it), what it means, and
// the file (its name made harmless, since a configuration may name it).
std::string FileErrorText(int errorNumber, std::string_view path);
// The number Linux gives an error (errno) of this system: the same but for the few that other
// systems number otherwise, such as ETIMEDOUT.
int LinuxErrorNumber(int errorNumber);
// A file error the door does not handle: a report on the local console, and the error number
// (errno, as Linux numbers it) as the exit code.
[[noreturn]] void ReportFileError(int errorNumber, std::string_view path);

// Runs body; ends it on ProgramExit, runs the exit chain and returns the exit code (0 when
// body returns).
int RunProgram(const std::function<void()>& body);
