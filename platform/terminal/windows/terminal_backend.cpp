// The terminal backend on Windows: the Win32 console as the PC's console and keyboard, the
// system clock, the console's bell for the speaker, and the console's control events (Ctrl-Break,
// the window closed, log-off, shut-down) ending the program the orderly way. The console is drawn
// with virtual-terminal sequences where it has them (Windows 10 and later), through the same
// renderer as a Linux terminal, and cell by cell through the console's own buffer otherwise.
// Keys come from ReadConsoleInput as the PC's keys (platform/terminal/console_keys.h). The
// console's modes and code pages are put back at every way out.
//
// The wait is one WaitForMultipleObjects over the console's input, an event that the control
// handler sets, and the serial lines' events (their devices are read by threads of their own,
// platform/line/windows/line_pump.h), and it acts on what woke it as the Linux wait does.
#include <windows.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/handed_line.h"
#include "platform/line/tty_line.h"
#include "platform/machine/machine.h"
#include "platform/seam/platform.h"
#include "platform/terminal/console_keys.h"
#include "platform/terminal/held_port_report.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/terminal/terminal_renderer.h"
#include "platform/text/cp437.h"

namespace {

// Keys beyond these stay in the console's own buffer until the door reads some.
constexpr std::size_t KeyBufferLimit = 64;
// The serial lines' events follow the console's input and the control event.
constexpr int SerialWaitLimit = 8;
// How long the control handler holds a closing console open for the door's way out; Windows
// ends the process when the handler returns, and at the latest after five seconds.
constexpr DWORD CloseGraceMs = 4500;
// How long a Ctrl-Break or a close on a handed-over line waits for the line to show its hang-up.
constexpr int HangUpGraceMs = 500;

// The signal numbers that the Linux door ends with, so that the exit codes are the same.
constexpr int HangUpSignal = 1;      // the console closed, as a terminal's SIGHUP
constexpr int InterruptSignal = 2;   // Ctrl-Break, as SIGINT
constexpr int TerminateSignal = 15;  // log-off and shut-down, as SIGTERM

struct ConsoleState {
  bool Installed = false;
  bool Restored = false;
  bool Shown = false;  // the console is the sysop's; false: stdin and stdout are the caller's
  bool KeyboardLive = false;  // console input answers
  bool OutputLive = false;    // console output answers
  bool Vt = false;            // drawn with virtual-terminal sequences
  HANDLE Input = INVALID_HANDLE_VALUE;
  HANDLE Output = INVALID_HANDLE_VALUE;
  DWORD SavedInputMode = 0;
  DWORD SavedOutputMode = 0;
  bool InputModeSaved = false;
  bool OutputModeSaved = false;
  UINT SavedOutputCodePage = 0;
  UINT SavedInputCodePage = 0;
  bool Behind = false;  // the picture changed since it was last drawn
  bool SignalActedOn = false;
  int BellsRung = 0;  // the model's bells that the cell console has rung
  TerminalRenderer Renderer;
  std::deque<std::uint8_t> Keys;
  std::array<CHAR_INFO, ScreenColumns * ScreenRows> Shown_{};  // what the cell console shows
  bool CellsKnown = false;
  // The window's top left cell in the console's buffer, which may be longer than the window
  // and scrolled: the cells are drawn there.
  COORD WindowCorner{0, 0};
};

ConsoleState Console;

// Set by the control handler, which runs on a thread of its own.
volatile LONG PendingSignal = 0;
HANDLE SignalEvent = nullptr;
// Set once the program has put the console back, for a handler that holds a closing console.
HANDLE FinishedEvent = nullptr;

std::int64_t MonotonicMs() {
  return static_cast<std::int64_t>(GetTickCount64());
}

void WriteConsoleBytes(std::string_view bytes) {
  while (Console.OutputLive && !bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(Console.Output, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) ||
        written == 0) {
      Console.OutputLive = false;
      return;
    }
    bytes.remove_prefix(written);
  }
}

// The console window's size, as a terminal's is taken on Linux: a window smaller than the
// screen shows its top left part, and the door knows how many rows the sysop sees (24 rows get
// the one-row status bar). Taken at the start and whenever the window changes; the next
// drawing draws the whole picture.
void TakeConsoleSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(Console.Output, &info)) return;
  int columns = info.srWindow.Right - info.srWindow.Left + 1;
  int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return;
  Console.Renderer.SetTerminalSize(columns, rows);
  Console.WindowCorner = COORD{info.srWindow.Left, info.srWindow.Top};
  Console.CellsKnown = false;
}

// The cell console: the model's cells that the window shows written where they changed, in the
// PC's own attributes, which are the console's.
void DrawCells(const ScreenModel& screen) {
  std::array<CHAR_INFO, ScreenColumns * ScreenRows> cells{};
  int rows = std::min(screen.Rows(), Console.Renderer.VisibleRows());
  int columns = Console.Renderer.VisibleColumns();
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const ScreenCell& cell = screen.Cell(column, row);
      CHAR_INFO& shown = cells[static_cast<std::size_t>((row - 1) * ScreenColumns + column - 1)];
      shown.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode[cell.Character]);
      shown.Attributes = static_cast<WORD>(cell.Attribute & 0x7F);
    }
  }
  bool same = Console.CellsKnown && std::equal(cells.begin(), cells.end(), Console.Shown_.begin(),
                                               [](const CHAR_INFO& a, const CHAR_INFO& b) {
                                                 return a.Char.UnicodeChar == b.Char.UnicodeChar &&
                                                        a.Attributes == b.Attributes;
                                               });
  const COORD corner = Console.WindowCorner;
  if (!same) {
    SMALL_RECT area{corner.X, corner.Y, static_cast<SHORT>(corner.X + columns - 1),
                    static_cast<SHORT>(corner.Y + rows - 1)};
    if (!WriteConsoleOutputW(Console.Output, cells.data(),
                             COORD{ScreenColumns, static_cast<SHORT>(rows)}, COORD{0, 0}, &area))
      Console.OutputLive = false;
    Console.Shown_ = cells;
    Console.CellsKnown = true;
  }
  // A cursor outside the window would scroll it: it stays at the window's edge.
  int column = std::min(screen.CursorColumn(), columns);
  int row = std::min(screen.CursorRow(), rows);
  SetConsoleCursorPosition(Console.Output, COORD{static_cast<SHORT>(corner.X + column - 1),
                                                 static_cast<SHORT>(corner.Y + row - 1)});
  for (; Console.BellsRung < screen.BellCount(); ++Console.BellsRung) MessageBeep(MB_OK);
}

void FlushConsole() {
  if (!Console.Behind || !Console.OutputLive || Console.Restored) return;
  Console.Behind = false;
  if (Console.Vt)
    WriteConsoleBytes(Console.Renderer.Present(ConsoleScreen()));
  else
    DrawCells(ConsoleScreen());
}

void TakeKeyboardInput() {
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(Console.Input, &waiting)) {
    Console.KeyboardLive = false;
    return;
  }
  INPUT_RECORD records[64];
  while (waiting > 0 && Console.Keys.size() < KeyBufferLimit) {
    DWORD got = 0;
    if (!ReadConsoleInputW(Console.Input, records, std::min<DWORD>(waiting, 64), &got) ||
        got == 0) {
      Console.KeyboardLive = false;
      return;
    }
    waiting -= std::min(waiting, got);
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        TakeConsoleSize();
        Console.Behind = true;
      }
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      ConsoleKeyPress press;
      press.Down = key.bKeyDown != FALSE;
      press.ScanCode = static_cast<std::uint8_t>(key.wVirtualScanCode);
      press.Character = key.uChar.UnicodeChar;
      press.Alt = (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
      press.Control = (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
      press.Shift = (key.dwControlKeyState & SHIFT_PRESSED) != 0;
      press.Repeat = std::max<int>(1, key.wRepeatCount);
      AppendConsoleKeys(press, Console.Keys);
    }
  }
}

// Whether the caller's line shows its hang-up within graceMs.
bool LineGoesWithin(int graceMs) {
  std::int64_t deadline = MonotonicMs() + graceMs;
  while (!SerialLineHungUp()) {
    if (MonotonicMs() >= deadline) return false;
    Sleep(10);
    ServiceSerialLines();
  }
  return true;
}

void ActOnSignals() {
  int signal = static_cast<int>(InterlockedExchange(&PendingSignal, 0));
  if (signal == 0) return;
  // As on Linux: the console's close, like a SIGHUP, is the carrier lost for a caller on a
  // line that the host handed over, and the door ends the way it does for that.
  if (signal == HangUpSignal && (SerialLineHungUp() || HangUpHandedLines())) return;
  // A host that ends the door as its caller goes may do so before the line reads as gone.
  if (signal == TerminateSignal && HandedLineOpen() && LineGoesWithin(HangUpGraceMs)) return;
  if (Console.SignalActedOn) return;
  Console.SignalActedOn = true;
  EndProgram(128 + signal);
}

// Waits at most timeoutMs (-1: until something happens) for a key, a line's event or a control
// event, then services the lines and acts on the events.
void Wait(int timeoutMs) {
  if (Console.Behind) {
    std::uint64_t interrupts = DeliveredInterrupts();
    ServiceSerialLines();
    if (DeliveredInterrupts() != interrupts) timeoutMs = 0;
    FlushConsole();
  }
  std::array<LineWait, SerialWaitLimit> lineWaits{};
  int lines = AddSerialWaits(lineWaits.data(), SerialWaitLimit, &timeoutMs);
  std::vector<HANDLE> handles;
  handles.push_back(SignalEvent);
  bool keyboardWatched = Console.KeyboardLive && Console.Keys.size() < KeyBufferLimit;
  if (keyboardWatched) handles.push_back(Console.Input);
  for (int at = 0; at < lines; ++at)
    handles.push_back(reinterpret_cast<HANDLE>(lineWaits[static_cast<std::size_t>(at)].Handle));
  DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                      timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  if (keyboardWatched && woke == WAIT_OBJECT_0 + 1) TakeKeyboardInput();
  if (woke == WAIT_FAILED) Sleep(std::min(timeoutMs < 0 ? 100 : timeoutMs, 100));
  ServiceSerialLines();
  ActOnSignals();
}

void RestoreConsole() {
  if (Console.Restored || !Console.Installed) return;
  Console.Restored = true;
  if (Console.Shown && Console.OutputLive) {
    if (Console.Vt) {
      WriteConsoleBytes(Console.Renderer.Present(ConsoleScreen()));
      WriteConsoleBytes(Console.Renderer.Leave(ConsoleScreen()));
    } else if (Console.CellsKnown) {
      DrawCells(ConsoleScreen());
      int row = std::min(ConsoleScreen().Rows(), Console.Renderer.VisibleRows());
      SetConsoleCursorPosition(
          Console.Output,
          COORD{Console.WindowCorner.X, static_cast<SHORT>(Console.WindowCorner.Y + row - 1)});
      WriteConsoleBytes("\r\n");
    }
  }
  if (Console.InputModeSaved) SetConsoleMode(Console.Input, Console.SavedInputMode);
  if (Console.OutputModeSaved) SetConsoleMode(Console.Output, Console.SavedOutputMode);
  if (Console.SavedOutputCodePage != 0) SetConsoleOutputCP(Console.SavedOutputCodePage);
  if (Console.SavedInputCodePage != 0) SetConsoleCP(Console.SavedInputCodePage);
  if (FinishedEvent != nullptr) SetEvent(FinishedEvent);
}

BOOL WINAPI OnControlEvent(DWORD event) {
  LONG signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      signal = InterruptSignal;
      break;
    case CTRL_CLOSE_EVENT:
      signal = HangUpSignal;
      break;
    default:
      signal = TerminateSignal;
      break;
  }
  InterlockedExchange(&PendingSignal, signal);
  SetEvent(SignalEvent);
  // A closing console ends the process once this returns: the door's way out runs first.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    WaitForSingleObject(FinishedEvent, CloseGraceMs);
  return TRUE;
}

LONG WINAPI RestoreAfterCrash(EXCEPTION_POINTERS*) {
  RestoreConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void RestoreAndAbort() {
  RestoreConsole();
  std::abort();
}

// Whether the console acts on a sequence rather than showing it: one that only says it takes them
// (Wine's, in a Unix terminal) moves its cursor over the sequence's characters. Whatever the
// sequence showed is blanked again.
bool TakesSequences() {
  CONSOLE_SCREEN_BUFFER_INFO before{};
  CONSOLE_SCREEN_BUFFER_INFO after{};
  if (!GetConsoleScreenBufferInfo(Console.Output, &before)) return false;
  constexpr char Probe[] = "\x1b[0m";
  DWORD written = 0;
  WriteConsoleA(Console.Output, Probe, sizeof Probe - 1, &written, nullptr);
  if (!GetConsoleScreenBufferInfo(Console.Output, &after)) return false;
  bool moved = after.dwCursorPosition.X != before.dwCursorPosition.X ||
               after.dwCursorPosition.Y != before.dwCursorPosition.Y;
  if (moved) {
    DWORD blanked = 0;
    FillConsoleOutputCharacterA(Console.Output, ' ', sizeof Probe - 1, before.dwCursorPosition,
                                &blanked);
    SetConsoleCursorPosition(Console.Output, before.dwCursorPosition);
  }
  return !moved;
}

void TakeConsole() {
  Console.Input = GetStdHandle(STD_INPUT_HANDLE);
  Console.Output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(Console.Input, &mode)) {
    Console.SavedInputMode = mode;
    Console.InputModeSaved = true;
    // Every key as it is typed, unechoed: Ctrl-C and Enter reach the door as keys, as from a
    // raw terminal; the window's size changes are reported.
    Console.KeyboardLive =
        SetConsoleMode(Console.Input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS) != FALSE;
    Console.SavedInputCodePage = GetConsoleCP();
  }
  if (GetConsoleMode(Console.Output, &mode)) {
    Console.SavedOutputMode = mode;
    Console.OutputModeSaved = true;
    Console.OutputLive = true;
    Console.SavedOutputCodePage = GetConsoleOutputCP();
    Console.Vt = SetConsoleMode(Console.Output, ENABLE_PROCESSED_OUTPUT |
                                                    ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                                    DISABLE_NEWLINE_AUTO_RETURN) != FALSE &&
                 TakesSequences();
    if (!Console.Vt) SetConsoleMode(Console.Output, ENABLE_PROCESSED_OUTPUT);
    // The renderer writes UTF-8.
    if (Console.Vt) SetConsoleOutputCP(CP_UTF8);
    TakeConsoleSize();
  }
}

void ConsoleOutputOp(std::string_view) {}

void PresentConsoleOp(const ScreenModel&) {
  if (!Console.Restored) Console.Behind = true;
}

int ConsoleRowsOp() {
  return Console.Renderer.VisibleRows();
}

bool KeyWaitingOp() {
  Wait(0);
  return !Console.Keys.empty();
}

std::uint8_t ReadKeyOp() {
  while (Console.Keys.empty()) Wait(-1);
  std::uint8_t key = Console.Keys.front();
  Console.Keys.pop_front();
  return key;
}

void SoundOnOp(unsigned hertz) {
  FlushConsole();
  if (hertz > 0 && Console.Shown && Console.OutputLive) MessageBeep(MB_OK);
}

void SoundOffOp() {}

SYSTEMTIME LocalNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now;
}

TimeOfDay ReadTimeOfDayOp() {
  SYSTEMTIME now = LocalNow();
  TimeOfDay time;
  time.Hour = now.wHour;
  time.Minute = now.wMinute;
  time.Second = std::min<int>(now.wSecond, 59);
  time.Hundredths = now.wMilliseconds / 10;
  return time;
}

CalendarDate ReadDateOp() {
  SYSTEMTIME now = LocalNow();
  CalendarDate date;
  date.Year = now.wYear;
  date.Month = now.wMonth;
  date.Day = now.wDay;
  return date;
}

void DelayOp(unsigned milliseconds) {
  std::int64_t deadline = MonotonicMs() + milliseconds;
  for (std::int64_t left = milliseconds; left > 0; left = deadline - MonotonicMs())
    Wait(static_cast<int>(left));
  ActOnSignals();
}

void HaltOp() {
  SYSTEMTIME now = LocalNow();
  int intoMinute = now.wSecond * 1000 + now.wMilliseconds;
  bool woken = !Console.Keys.empty() || InterruptedSinceHalt();
  Wait(woken ? 0 : std::max(1, 60000 - intoMinute));
  EndHalt();
}

bool KeyboardAnswersOp() {
  return Console.KeyboardLive;
}

int ReadInputByteOp() {
  unsigned char byte = 0;
  DWORD got = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) || got != 1) return -1;
  return byte;
}

bool WriteStandardOutputOp(std::string_view text) {
  FlushConsole();
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      errno = EIO;
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

void InstallTerminalPlatform(LineOpener openLine, ConsolePlace console) {
  PlatformOps ops{};
  ops.ConsoleOutput = ConsoleOutputOp;
  ops.PresentConsole = PresentConsoleOp;
  ops.ConsoleRows = ConsoleRowsOp;
  ops.KeyWaiting = KeyWaitingOp;
  ops.ReadKey = ReadKeyOp;
  ops.SoundOn = SoundOnOp;
  ops.SoundOff = SoundOffOp;
  ops.ReadTimeOfDay = ReadTimeOfDayOp;
  ops.ReadDate = ReadDateOp;
  ops.Delay = DelayOp;
  ops.Halt = HaltOp;
  ops.OpenLine = OpenerReportingHeldPort(openLine);
  ops.KeyboardAnswers = KeyboardAnswersOp;
  ops.ReadInputByte = ReadInputByteOp;
  ops.WriteStandardOutput = WriteStandardOutputOp;
  InstallPlatform(ops);

  bool firstInstall = !Console.Installed;
  Console = ConsoleState{};
  if (SignalEvent == nullptr) SignalEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (FinishedEvent == nullptr) FinishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  PendingSignal = 0;
  Console.Shown = console == ConsolePlace::Terminal;
  if (Console.Shown) {
    TakeConsole();
  } else {
    // Some hosts show the door's standard error to the caller as well.
    HANDLE nowhere = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (nowhere != INVALID_HANDLE_VALUE) SetStdHandle(STD_ERROR_HANDLE, nowhere);
  }
  Console.Installed = true;
  if (firstInstall) {
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
    SetUnhandledExceptionFilter(RestoreAfterCrash);
    std::atexit(RestoreConsole);
    std::set_terminate(RestoreAndAbort);
  }
  SetExitHandler(RestoreConsole);
}

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}
