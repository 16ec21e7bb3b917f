// The line interface: what stands behind an emulated UART. The UART (platform/machine/uart.cpp)
// keeps the 8250's registers and hands bytes, the character format and the modem control lines to a
// Line; the Line moves them to and from a device and reports the device's carrier and CTS.
//
// A backend fills a LineOps table and opens a Line on it: the Linux tty
// (platform/line/posix/tty_line.cpp) is the first. A backend whose device is something else (the
// door's own standard input and output, possibly pipes or /dev/null, or a socket) is another table:
// it gives its descriptors in AddWaits, reads and writes them without blocking, and reports the far
// side gone as a tty does; SetFormat and SetModemControl may do nothing where the device has no
// such thing.
//
// The backend table of the platform (PlatformOps::OpenLine, platform/seam/platform.h) names the
// opener that gives each COM port its Line, the first time the program touches that UART; an
// opener that wants a layer opens the backend's Line and hands back the layer over it.
//
// A layer (a telnet protocol, a character encoding) is a Line over a Line: its table takes the
// UART's calls, transforms the bytes and calls the lower Line's operations. Transmit returns how
// many of the UART's bytes the layer took, so a layer that turns one byte into several keeps
// what the lower Line did not take yet and offers it again at the next Transmit or Receive; a
// layer that must answer the far side (a negotiation) queues the answer the same way. While it
// holds such bytes its AddWaits asks for room on the lower descriptors even when the UART has
// nothing to send, and its Receive may return 0 after consuming bytes that were all protocol.
// Answers pile up only as far as a bound: past it the layer neither reads the lower Line nor
// asks to be woken for its input until they have gone, so a far side that never reads is held
// back by its own line.
// Close closes the layer and then the Line below it.
//
// Every operation returns at once: the waits happen in the platform's Halt, on the descriptors
// that AddWaits names.
#pragma once

#include <cstddef>
#include <cstdint>

// What the device shows of the modem's lines. A device without modem lines shows a carrier
// while its far side holds it open, and CTS while it takes bytes.
struct LineStatus {
  bool Carrier = false;      // DCD
  bool ClearToSend = false;  // CTS
};

// One entry of a wait: a device's descriptor (a handle on a system that has those) and what to
// be woken for. An entry that asks for neither still wakes the wait when the device hangs up.
struct LineWait {
  std::intptr_t Handle = -1;
  bool Input = false;   // bytes to read
  bool Output = false;  // room to write
};

// Results of Receive and Transmit other than a count of bytes.
inline constexpr std::ptrdiff_t LineGone =
    -1;  // the far side is gone: the carrier is lost for good

struct LineOps {
  // Bytes the device has now, at most size of them; 0 when none is waiting.
  std::ptrdiff_t (*Receive)(void* state, std::uint8_t* buffer, std::size_t size);
  // Offers bytes to the device; how many it took now (0 when it takes none at the moment).
  std::ptrdiff_t (*Transmit)(void* state, const std::uint8_t* bytes, std::size_t size);
  // The character format: the 8250's divisor (115200 / bits per second) and its line control
  // register (word length, stop bits, parity, break).
  void (*SetFormat)(void* state, unsigned divisor, std::uint8_t lineControl);
  // The modem control lines as the UART's MCR drives them.
  void (*SetModemControl)(void* state, bool dataTerminalReady, bool requestToSend);
  // Carrier and CTS now.
  LineStatus (*ReadStatus)(void* state);
  // The descriptors a wait must watch: readable when wantInput, writable when wantOutput (the
  // UART holds bytes the device did not take). Returns how many entries it filled, at most max;
  // may shorten timeoutMs (never lengthen it) for a device whose lines can only be sampled.
  int (*AddWaits)(void* state, LineWait* entries, int max, bool wantInput, bool wantOutput,
                  int* timeoutMs);
  // Puts the device back as it was found (its settings and modem lines) and closes it.
  void (*Close)(void* state);
};

struct Line {
  const LineOps* Ops = nullptr;  // nullptr: no device
  void* State = nullptr;         // the backend's own state, handed to every operation
};

// Opens the device behind COM1 to COM4 (port 1..4); false when it cannot be opened, and the
// UART then does not answer.
using LineOpener = bool (*)(int port, Line& line);
