// The handed-over lines on Windows: the caller's socket that the host made inheritable, or the
// door's standard input and output. The host's handles are never closed nor changed (no
// non-blocking mode, no event selection): threads read and write them with blocking calls
// (platform/line/windows/line_pump.h). A socket is reached through Winsock where Winsock takes
// its handle and through the file calls where it refuses it: under Wine an inherited socket
// answers recv, ReadFile and WriteFile, while send says it is no socket.
// Winsock must come before the rest of the system's headers.
#include <winsock2.h>

#include <windows.h>

#include <atomic>
#include <memory>

#include "platform/line/handed_line.h"
#include "platform/line/windows/line_pump.h"

namespace {

void StartWinsock() {
  static bool started = false;
  if (started) return;
  WSADATA data{};
  started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

std::ptrdiff_t ReadHandle(HANDLE handle, std::uint8_t* bytes, std::size_t size) {
  DWORD got = 0;
  if (!ReadFile(handle, bytes, static_cast<DWORD>(size), &got, nullptr)) return -1;
  return got;
}

std::ptrdiff_t WriteHandle(HANDLE handle, const std::uint8_t* bytes, std::size_t size) {
  DWORD put = 0;
  if (!WriteFile(handle, bytes, static_cast<DWORD>(size), &put, nullptr)) return -1;
  return put;
}

// The socket's reads: recv, or ReadFile once Winsock refuses the handle.
PumpCall SocketReader(SOCKET socket) {
  auto winsock = std::make_shared<std::atomic<bool>>(true);
  return [socket, winsock](std::uint8_t* bytes, std::size_t size) -> std::ptrdiff_t {
    if (*winsock) {
      int got = recv(socket, reinterpret_cast<char*>(bytes), static_cast<int>(size), 0);
      if (got >= 0) return got;
      if (WSAGetLastError() != WSAENOTSOCK) return -1;
      *winsock = false;
    }
    return ReadHandle(reinterpret_cast<HANDLE>(socket), bytes, size);
  };
}

// The socket's writes: send, or WriteFile once Winsock refuses the handle.
PumpWriteCall SocketWriter(SOCKET socket) {
  auto winsock = std::make_shared<std::atomic<bool>>(true);
  return [socket, winsock](const std::uint8_t* bytes, std::size_t size) -> std::ptrdiff_t {
    if (*winsock) {
      int put = send(socket, reinterpret_cast<const char*>(bytes), static_cast<int>(size), 0);
      if (put >= 0) return put;
      if (WSAGetLastError() != WSAENOTSOCK) return -1;
      *winsock = false;
    }
    return WriteHandle(reinterpret_cast<HANDLE>(socket), bytes, size);
  };
}

struct HandedLine {
  std::shared_ptr<LinePump> Pump;
};

LinePump& PumpOf(void* state) {
  return *static_cast<HandedLine*>(state)->Pump;
}

std::ptrdiff_t HandedReceive(void* state, std::uint8_t* buffer, std::size_t size) {
  if (HostHungUpHandedLines()) PumpHangUp(PumpOf(state));
  return PumpReceive(PumpOf(state), buffer, size);
}

std::ptrdiff_t HandedTransmit(void* state, const std::uint8_t* bytes, std::size_t size) {
  if (HostHungUpHandedLines()) PumpHangUp(PumpOf(state));
  return PumpTransmit(PumpOf(state), bytes, size);
}

void HandedSetFormat(void*, unsigned, std::uint8_t) {}
void HandedSetModemControl(void*, bool, bool) {}

LineStatus HandedReadStatus(void* state) {
  LinePump& pump = PumpOf(state);
  if (HostHungUpHandedLines()) PumpHangUp(pump);
  LineStatus status;
  status.Carrier = PumpAlive(pump);
  status.ClearToSend = status.Carrier && PumpHasRoom(pump);
  return status;
}

int HandedAddWaits(void* state, LineWait* entries, int max, bool wantInput, bool wantOutput, int*) {
  return PumpAddWaits(PumpOf(state), entries, max, wantInput, wantOutput);
}

void HandedClose(void* state) {
  auto* line = static_cast<HandedLine*>(state);
  StopLinePump(*line->Pump);
  delete line;
  CountHandedLine(-1);
}

constexpr LineOps HandedOps = {
    HandedReceive,    HandedTransmit, HandedSetFormat, HandedSetModemControl,
    HandedReadStatus, HandedAddWaits, HandedClose};

bool OpenPumpLine(PumpCall read, PumpWriteCall write, Line& line) {
  auto* handed = new HandedLine;
  handed->Pump = StartLinePump(std::move(read), std::move(write));
  CountHandedLine(1);
  line.Ops = &HandedOps;
  line.State = handed;
  return true;
}

bool HandleOpen(HANDLE handle) {
  DWORD flags = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetHandleInformation(handle, &flags);
}

// A standard handle as the line reaches it: a socket through SocketReader and SocketWriter,
// anything else (a pipe, a file, a console) through the file calls.
bool StandardHandleIsSocket(HANDLE handle) {
  return DescriptorIsSocket(static_cast<int>(reinterpret_cast<std::intptr_t>(handle)));
}

}  // namespace

bool OpenDescriptorLine(int input, int output, Line& line) {
  // The host's handles are used as they are, never opened anew, so no open is ever refused.
  NoteHandedLineRefusal({});
  HANDLE in = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(input));
  HANDLE out = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(output));
  if (!HandleOpen(in) || !HandleOpen(out)) return false;
  PumpCall read = DescriptorIsSocket(input) ? SocketReader(static_cast<SOCKET>(input))
                                            : PumpCall([in](std::uint8_t* bytes, std::size_t size) {
                                                return ReadHandle(in, bytes, size);
                                              });
  PumpWriteCall write = DescriptorIsSocket(output)
                            ? SocketWriter(static_cast<SOCKET>(output))
                            : PumpWriteCall([out](const std::uint8_t* bytes, std::size_t size) {
                                return WriteHandle(out, bytes, size);
                              });
  return OpenPumpLine(std::move(read), std::move(write), line);
}

bool OpenStandardIoLine(Line& line) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!HandleOpen(in) || !HandleOpen(out)) return false;
  // A console on standard input gives the caller's keys as they are typed.
  DWORD mode = 0;
  if (GetConsoleMode(in, &mode)) SetConsoleMode(in, 0);
  if (StandardHandleIsSocket(in) || StandardHandleIsSocket(out))
    return OpenDescriptorLine(static_cast<int>(reinterpret_cast<std::intptr_t>(in)),
                              static_cast<int>(reinterpret_cast<std::intptr_t>(out)), line);
  return OpenPumpLine(
      [in](std::uint8_t* bytes, std::size_t size) { return ReadHandle(in, bytes, size); },
      [out](const std::uint8_t* bytes, std::size_t size) { return WriteHandle(out, bytes, size); },
      line);
}

bool OpenSocketLine(int descriptor, Line& line) {
  return DescriptorIsSocket(descriptor) && OpenDescriptorLine(descriptor, descriptor, line);
}

bool DescriptorIsSocket(int descriptor) {
  if (descriptor <= LastStandardDescriptor) return false;
  StartWinsock();
  SOCKET socket = static_cast<SOCKET>(descriptor);
  // Winsock knows its own sockets; an inherited one that it refuses (under Wine) still answers
  // the count of bytes waiting, which nothing but a socket does.
  int type = 0;
  int size = sizeof type;
  if (getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0)
    return true;
  u_long waiting = 0;
  return GetFileType(reinterpret_cast<HANDLE>(socket)) == FILE_TYPE_PIPE &&
         ioctlsocket(socket, FIONREAD, &waiting) == 0;
}

bool DescriptorIsTerminal(int descriptor) {
  if (descriptor <= LastStandardDescriptor) return false;
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor));
  DCB settings{};
  settings.DCBlength = sizeof settings;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetCommState(handle, &settings);
}
