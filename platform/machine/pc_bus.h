// The PC's bus as the door's serial driver drives it: port input and output, the processor's
// interrupt flag and the interrupt vectors. The emulated machine (platform/machine/machine.cpp)
// carries them out; the backends that run the machine reach it through platform/machine/machine.h.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "platform/pc/pc_io.h"

/*
** Port input and output reach the emulated 8250 UARTs at COM1 to COM4 and the 8259 interrupt
** controller at 20h and 21h. An interrupt is delivered at the poll points (every port access,
** EnableInterrupts, and the waits), to the handler in the vector of its IRQ, while the
** interrupt flag is set; the handler runs with it clear.
*/
using InterruptHandler = void (*)();
[[gnu::always_inline]] inline std::uint8_t PortIn(std::uint16_t port);
[[gnu::always_inline]] inline void PortOut(std::uint16_t port, std::uint8_t value);
// The processor's CLI and STI. They do not nest; a pending interrupt fires at the STI.
void DisableInterrupts();
void EnableInterrupts();
InterruptHandler GetInterruptVector(std::uint8_t number);
void SetInterruptVector(std::uint8_t number, InterruptHandler handler);

/*
** The quick way of a port access. With the interrupt flag clear, as the driver has it at every
** access for a byte it sends, nothing is delivered after an access: a read of a running UART
** (attached, DLAB clear) that changes nothing is a load from its register file, and a handler's
** end of interrupt is one change of the 8259's in-service register. That much is done here,
** where the driver's code takes it in. Every other access goes out of line to the machine
** (platform/machine/machine.cpp) and its UARTs (platform/machine/uart.cpp), which keep this state
*up to date.
*/
// The ports from the lowest UART's base to the highest UART's last register.
inline constexpr std::uint16_t FirstUartPort =
    *std::min_element(ComBasePorts.begin(), ComBasePorts.end());
inline constexpr std::size_t UartPortRange =
    *std::max_element(ComBasePorts.begin(), ComBasePorts.end()) + UartPortSpan - FirstUartPort;

struct BusState {
  bool InterruptFlag = true;  // IF: interrupts may be delivered
  // At each port of the range, the register a read there gives while its UART runs and the read
  // changes nothing; otherwise none.
  std::array<const std::uint8_t*, UartPortRange> QuickReads{};
  std::uint8_t PicInService = 0;  // the 8259's in-service register
};
// Defined apart from the machine and its UARTs (platform/machine/pc_bus.cpp), which both keep it.
extern BusState Bus;

// Out of line, so that the driver's code stays small around the quick way.
[[gnu::noinline]] std::uint8_t PortInOutOfLine(std::uint16_t port);
[[gnu::noinline]] void PortOutOutOfLine(std::uint16_t port, std::uint8_t value);
// Whether the UART at a port shows its state in its registers and in the quick reads; the debug
// build checks it at every read.
bool QuickReadsShowTheirUart(std::uint16_t port);

[[gnu::always_inline]] inline std::uint8_t PortIn(std::uint16_t port) {
  // Below the range the index wraps, and the bound sends it out of line.
  std::size_t at = static_cast<std::size_t>(port) - FirstUartPort;
  if (!Bus.InterruptFlag && at < UartPortRange) {
    if (const std::uint8_t* reg = Bus.QuickReads[at]; reg != nullptr) {
      assert(QuickReadsShowTheirUart(port) && "a change of the UART was not refreshed");
      return *reg;
    }
  }
  return PortInOutOfLine(port);
}

[[gnu::always_inline]] inline void PortOut(std::uint16_t port, std::uint8_t value) {
  // A handler's end of interrupt, written where the port and the command are known, ends the
  // in-service interrupt of the highest priority here.
  if (__builtin_constant_p(port) && __builtin_constant_p(value) && port == PicCommandPort &&
      value == PicEndOfInterrupt && !Bus.InterruptFlag) {
    Bus.PicInService &= static_cast<std::uint8_t>(Bus.PicInService - 1);
    return;
  }
  PortOutOutOfLine(port, value);
}
