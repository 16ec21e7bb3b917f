// The PC's bus as the serial driver meets it: port input and output dispatched to the 8250s
// and the 8259, the 8259 itself (edge-triggered requests, mask register, in-service register,
// end of interrupt), the processor's interrupt flag and the interrupt vectors. The UARTs tell
// the 8259 when their outputs rise, so a port access costs the same however many there are.
#include "platform/machine/machine.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/machine/pc_bus.h"
#include "platform/machine/uart.h"
#include "platform/pc/pc_io.h"

namespace {

// As DOS leaves the mask: timer, keyboard, cascade and IRQ 6 open, the serial ports shut.
constexpr std::uint8_t PowerOnMask = 0xB8;
// A handler that does not clear its cause would be entered again at every poll point; this
// many deliveries at one poll point are enough for any cause that can arise meanwhile.
constexpr int MostDeliveriesPerPoll = 8;

// The IRQ lines as the UARTs' outputs drive them, for each set of raised outputs (bit n for
// UART n): the UARTs that share an IRQ drive it together.
constexpr std::array<std::uint8_t, 1 << UartCount> IrqLinesOf = [] {
  std::array<std::uint8_t, 1 << UartCount> lines{};
  for (unsigned raised = 0; raised < lines.size(); ++raised) {
    for (int uart = 0; uart < UartCount; ++uart) {
      if (raised & (1u << uart))
        lines[raised] |= static_cast<std::uint8_t>(1 << ComIrqs[static_cast<std::size_t>(uart)]);
    }
  }
  return lines;
}();

void EndInterruptOnly() {
  // The BIOS's handler of an IRQ nobody took over: it tells the PIC the interrupt is done.
  PortOut(PicCommandPort, PicEndOfInterrupt);
}

struct MachineState {
  bool InHandler = false;           // a handler runs; no delivery nests inside it
  std::uint8_t Mask = PowerOnMask;  // the PIC's interrupt mask register
  std::uint8_t Requests = 0;        // the PIC's interrupt request register (latched edges)
  std::array<InterruptHandler, 256> Vectors{};  // the interrupt vector table
  std::uint64_t Delivered = 0;                  // interrupts delivered since the reset
  std::uint64_t DeliveredAtHalt = 0;            // Delivered as the last halt ended
};

MachineState Machine;

// A handler runs with the interrupt flag clear, and EnableInterrupts leaves it so, so the flag
// alone keeps deliveries from nesting; IRET sets it again.
void DeliverInterrupts() {
  if (!Bus.InterruptFlag) return;
  for (int delivered = 0; delivered < MostDeliveriesPerPoll; ++delivered) {
    std::uint8_t ready = Machine.Requests & static_cast<std::uint8_t>(~Machine.Mask);
    if (ready == 0) return;
    // A request waits while it, or one of higher priority (a lower IRQ), is in service.
    int irq = std::countr_zero(ready);
    std::uint8_t bit = static_cast<std::uint8_t>(1 << irq);
    if (Bus.PicInService & ((bit << 1) - 1)) return;
    Machine.Requests ^= bit;
    Bus.PicInService |= bit;
    InterruptHandler handler = Machine.Vectors[static_cast<std::size_t>(FirstIrqVector + irq)];
    ++Machine.Delivered;
    if (handler == nullptr) continue;
    Bus.InterruptFlag = false;
    Machine.InHandler = true;
    handler();
    Machine.InHandler = false;
    Bus.InterruptFlag = true;
  }
}

// The PIC's ports lie below the lowest UART's.
static_assert(PicCommandPort < FirstUartPort && PicMaskPort < FirstUartPort);

std::uint8_t ReadPic(std::uint16_t port) {
  if (port == PicMaskPort) return Machine.Mask;
  if (port == PicCommandPort) return Machine.Requests;  // OCW3's default read
  return 0xFF;                                          // nothing on the bus answers
}

void WritePic(std::uint16_t port, std::uint8_t value) {
  if (port == PicMaskPort) {
    Machine.Mask = value;
  } else if (port == PicCommandPort && value == PicEndOfInterrupt) {
    // Ends the in-service interrupt of the highest priority.
    Bus.PicInService &= static_cast<std::uint8_t>(Bus.PicInService - 1);
  }
}

// Port accesses with the interrupt flag set, which end at a poll point. Out of line, so that
// PortIn and PortOut need no stack frame on their way to a UART.
[[gnu::noinline]] std::uint8_t PollingPortIn(std::uint16_t port) {
  std::uint8_t value = port < FirstUartPort ? ReadPic(port) : UartRead(port);
  DeliverInterrupts();
  return value;
}

[[gnu::noinline]] void PollingPortOut(std::uint16_t port, std::uint8_t value) {
  if (port < FirstUartPort)
    WritePic(port, value);
  else
    UartWrite(port, value);
  DeliverInterrupts();
}

// The UARTs' interrupt outputs, wired to the 8259's IRQ lines. The PC's 8259 is
// edge-triggered: a request is latched when a line rises.
void RaiseUartInterruptLines(std::uint8_t before, std::uint8_t after) {
  Machine.Requests |= IrqLinesOf[after] & static_cast<std::uint8_t>(~IrqLinesOf[before]);
}

}  // namespace

void ResetMachine(LineOpener opener) {
  ResetUarts(opener, RaiseUartInterruptLines);
  Machine = MachineState();
  Bus.InterruptFlag = true;
  Bus.PicInService = 0;
  Machine.Vectors.fill(nullptr);
  for (int irq = 0; irq < PicIrqCount; ++irq)
    Machine.Vectors[static_cast<std::size_t>(FirstIrqVector + irq)] = EndInterruptOnly;
}

// With the interrupt flag clear, as the driver has it at every access for a byte it sends,
// nothing can be delivered after the access, so the port is reached straight away.
std::uint8_t PortInOutOfLine(std::uint16_t port) {
  if (Bus.InterruptFlag) return PollingPortIn(port);
  if (port < FirstUartPort) return ReadPic(port);
  return UartRead(port);
}

void PortOutOutOfLine(std::uint16_t port, std::uint8_t value) {
  if (Bus.InterruptFlag) return PollingPortOut(port, value);
  if (port < FirstUartPort) return WritePic(port, value);
  UartWrite(port, value);
}

void DisableInterrupts() {
  Bus.InterruptFlag = false;
}

void EnableInterrupts() {
  if (Machine.InHandler) return;  // a handler runs to its end with interrupts off
  Bus.InterruptFlag = true;
  DeliverInterrupts();
}

InterruptHandler GetInterruptVector(std::uint8_t number) {
  return Machine.Vectors[number];
}

void SetInterruptVector(std::uint8_t number, InterruptHandler handler) {
  Machine.Vectors[number] = handler;
}

int AddSerialWaits(LineWait* entries, int max, int* timeoutMs) {
  return AddUartWaits(entries, max, timeoutMs);
}

void ServiceSerialLines() {
  ServiceUarts();
  DeliverInterrupts();
  // What the handlers sent meanwhile goes out now, not at the next wait.
  FlushUarts();
}

std::uint64_t DeliveredInterrupts() {
  return Machine.Delivered;
}

bool InterruptedSinceHalt() {
  return Machine.Delivered != Machine.DeliveredAtHalt;
}

void EndHalt() {
  Machine.DeliveredAtHalt = Machine.Delivered;
}

bool SerialLineHungUp() {
  ServiceSerialLines();
  return UartLineGone();
}

void CloseSerialLines() {
  CloseUartLines();
}
