// The COM port backend on Windows: \\.\COMn as a serial line. The UART's divisor and line
// control register become the port's DCB; DTR and RTS, DCD and CTS are the port's modem lines
// (EscapeCommFunction, GetCommModemStatus). Reads and writes return at once (the port's time-outs
// say so), and the wait samples the port, since a comm handle opened without overlapped I/O has
// nothing to wait on. The settings the port had are put back when it is closed; the port is the
// door's alone while it is open, as Windows opens a comm port for one program only.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/line/tty_line.h"
#include "platform/text/windows/wide_text.h"

namespace {

// How often the port is looked at while the door waits: bytes and CTS soon enough not to slow
// the line, a lost carrier within a second.
constexpr int BusySampleMs = 20;
constexpr int IdleSampleMs = 1000;

struct ComLine {
  HANDLE Port = INVALID_HANDLE_VALUE;
  DCB Found{};           // the port's settings as it was opened
  bool FoundOk = false;  // GetCommState answered
  bool Handed = false;   // the host's handle, left open at the end
  bool Gone = false;     // the port failed
  bool BreakOn = false;
  bool Blocked = false;  // the port did not take all that was offered last
};

std::optional<HeldTtyPort> LastHeld;

ComLine& Of(void* state) {
  return *static_cast<ComLine*>(state);
}

std::ptrdiff_t ComReceive(void* state, std::uint8_t* buffer, std::size_t size) {
  ComLine& com = Of(state);
  if (com.Gone) return LineGone;
  DWORD got = 0;
  if (!ReadFile(com.Port, buffer, static_cast<DWORD>(size), &got, nullptr)) {
    com.Gone = true;
    return LineGone;
  }
  return got;
}

std::ptrdiff_t ComTransmit(void* state, const std::uint8_t* bytes, std::size_t size) {
  ComLine& com = Of(state);
  if (com.Gone) return LineGone;
  DWORD put = 0;
  if (!WriteFile(com.Port, bytes, static_cast<DWORD>(size), &put, nullptr) &&
      GetLastError() != ERROR_TIMEOUT) {
    com.Gone = true;
    return LineGone;
  }
  com.Blocked = put < size;
  return put;
}

void ComSetFormat(void* state, unsigned divisor, std::uint8_t lineControl) {
  ComLine& com = Of(state);
  DCB settings = com.Found;
  settings.DCBlength = sizeof settings;
  if (!com.FoundOk && !GetCommState(com.Port, &settings)) return;
  settings.BaudRate = divisor == 0 ? 1 : 115200 / divisor;
  settings.ByteSize = static_cast<BYTE>(5 + (lineControl & 0x03));
  settings.StopBits = (lineControl & 0x04) != 0 ? TWOSTOPBITS : ONESTOPBIT;
  settings.fParity = (lineControl & 0x08) != 0;
  // Bits 4 and 5: even and stick parity, as the 8250 has them.
  static constexpr BYTE Parities[] = {ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
  settings.Parity = settings.fParity ? Parities[(lineControl >> 4) & 0x03] : NOPARITY;
  settings.fBinary = TRUE;
  settings.fOutxCtsFlow = FALSE;
  settings.fOutxDsrFlow = FALSE;
  settings.fOutX = FALSE;
  settings.fInX = FALSE;
  settings.fDtrControl = DTR_CONTROL_ENABLE;
  settings.fRtsControl = RTS_CONTROL_ENABLE;
  SetCommState(com.Port, &settings);
  bool breakOn = (lineControl & 0x40) != 0;
  if (breakOn != com.BreakOn) {
    if (breakOn)
      SetCommBreak(com.Port);
    else
      ClearCommBreak(com.Port);
    com.BreakOn = breakOn;
  }
}

void ComSetModemControl(void* state, bool dataTerminalReady, bool requestToSend) {
  ComLine& com = Of(state);
  EscapeCommFunction(com.Port, dataTerminalReady ? SETDTR : CLRDTR);
  EscapeCommFunction(com.Port, requestToSend ? SETRTS : CLRRTS);
}

LineStatus ComReadStatus(void* state) {
  ComLine& com = Of(state);
  LineStatus status;
  DWORD lines = 0;
  if (com.Gone) return status;
  if (!GetCommModemStatus(com.Port, &lines)) {
    // A port without modem lines (some virtual ones) shows a carrier while it answers.
    status.Carrier = true;
    status.ClearToSend = true;
    return status;
  }
  status.Carrier = (lines & MS_RLSD_ON) != 0;
  status.ClearToSend = (lines & MS_CTS_ON) != 0;
  return status;
}

int ComAddWaits(void* state, LineWait*, int, bool wantInput, bool wantOutput, int* timeoutMs) {
  // A port that took all it was offered has room now: the wait only looks, as a poll on a
  // writable tty returns at once.
  int sample = wantOutput && !Of(state).Blocked ? 0
               : wantInput || wantOutput        ? BusySampleMs
                                                : IdleSampleMs;
  if (timeoutMs != nullptr && (*timeoutMs < 0 || *timeoutMs > sample)) *timeoutMs = sample;
  return 0;
}

void ComClose(void* state) {
  auto* com = static_cast<ComLine*>(state);
  if (com->BreakOn) ClearCommBreak(com->Port);
  if (com->FoundOk) SetCommState(com->Port, &com->Found);
  if (!com->Handed) CloseHandle(com->Port);
  delete com;
}

constexpr LineOps ComOps = {ComReceive,    ComTransmit, ComSetFormat, ComSetModemControl,
                            ComReadStatus, ComAddWaits, ComClose};

bool OpenComHandle(HANDLE port, bool handed, Line& line) {
  auto* com = new ComLine;
  com->Port = port;
  com->Handed = handed;
  com->Found.DCBlength = sizeof com->Found;
  com->FoundOk = GetCommState(port, &com->Found);
  if (!com->FoundOk) {
    delete com;
    return false;
  }
  // Reads return what has come at once, writes what the driver takes within a moment.
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 1};
  SetCommTimeouts(port, &timeouts);
  line.Ops = &ComOps;
  line.State = com;
  return true;
}

// The start-up names a handle that the host handed over by the path Linux gives such a
// descriptor; the door uses the host's handle as it is and leaves it open.
constexpr char HandedPrefix[] = "/proc/self/fd/";

}  // namespace

bool OpenTtyLineAt(const std::string& path, Line& line, TtyClaim claim,
                   std::optional<ProcessId>* heldBy) {
  if (claim == TtyClaim::Handed && path.rfind(HandedPrefix, 0) == 0) {
    long long number = std::atoll(path.c_str() + std::size(HandedPrefix) - 1);
    return OpenComHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(number)), true, line);
  }
  HANDLE port = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    // Another program has the port: Windows names no holder.
    if (GetLastError() == ERROR_ACCESS_DENIED && heldBy != nullptr) *heldBy = 0;
    return false;
  }
  if (!OpenComHandle(port, false, line)) {
    CloseHandle(port);
    return false;
  }
  return true;
}

std::string TtyDeviceOf(int port) {
  return "\\\\.\\COM" + std::to_string(port);
}

bool OpenTtyLine(int port, Line& line) {
  if (port < 1 || port > 4) return false;
  std::string name = "COM" + std::to_string(port);
  std::string device = TtyDeviceOf(port);
  std::optional<ProcessId> heldBy;
  if (OpenTtyLineAt(device, line, TtyClaim::Exclusive, &heldBy)) return true;
  if (heldBy) LastHeld = HeldTtyPort{name, device, *heldBy};
  return false;
}

std::optional<HeldTtyPort> TakeHeldTtyPort() {
  std::optional<HeldTtyPort> held = LastHeld;
  LastHeld.reset();
  return held;
}
