// The emulated 8250/16450 UARTs of COM1 to COM4: their registers, the interrupt causes in the
// IIR's order of priority, and the device behind each (a Line), opened the first time the
// program touches the UART. A device that cannot be opened leaves a UART that does not answer.
//
// The UART transmits at once: a byte written to THR goes to the wire, where the bytes wait
// until the device takes them, so that what the driver sends back to back reaches the device in
// one write. On an idle wire (nothing offered to the device since the last service of the
// lines) the first burst of bytes is offered at once, as an 8250 starts shifting out the moment
// THR takes a byte, so the caller sees the start of a screen before the rest has gone through
// the UART, while a short answer still leaves whole in one write; what follows the burst
// gathers for the next service. Only when the wire is full does THR stay full, and the
// transmitter holds back the driver, as a slow line does. Received bytes are taken from the
// device only while RBR is free, so a byte the program does not take waits in the device, not
// in the UART.
//
// Each UART keeps what its registers read, its IIR and its interrupt output among them, and works
// them out again only after an access or a service that changes them: a read that changes
// nothing is a load from its register file, a port access costs the same however many UARTs
// there are, and what the outputs drive hears of one only when it rises.
#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/machine/pc_bus.h"
#include "platform/machine/uart.h"
#include "platform/pc/pc_io.h"

namespace {

// Bytes on the wire that the device has not taken yet; a whole board fits.
constexpr std::size_t WireSize = 8192;
// On an idle wire the device is offered what gathered once this many bytes have: a long screen
// starts on its way at once, and a short answer (an echo, a cursor move) leaves whole, in one
// write, at the service after it.
constexpr std::size_t IdleBurst = 64;
static_assert(IdleBurst < WireSize);
// Bytes taken from the device at a time, waiting to come into RBR one by one.
constexpr std::size_t IncomingSize = 512;
// At the end, how long the device is given to take what is still on the wire.
constexpr int FinalFlushMs = 2000;

enum class Presence {
  Untouched,  // the program has not touched the UART yet
  Present,    // a device is behind it
  Absent,     // its device could not be opened: nothing answers
  Closed,     // the program ended: the registers stay, the device is gone
};

// What each register reads with DLAB clear, at its offset: RBR, IER, IIR, LCR, MCR, LSR, MSR and
// the missing scratch register. IER, LCR and MCR are kept only here.
using RegisterFile = std::array<std::uint8_t, UartPortSpan>;
constexpr RegisterFile PowerOnRegisters = {
    0,
    0,
    IirNonePending,
    LcrEightBits,     // 8 bits, no parity, 1 stop bit, as the BIOS sets it
    McrDtr | McrRts,  // as the BBS holds the call
    LsrTransmitEmpty | LsrIdle,
    0,
    0xFF,  // the 8250 has no scratch register
};

// The registers come first and together, as every port access reads them.
struct Uart {
  Presence State = Presence::Untouched;
  RegisterFile Registers = PowerOnRegisters;
  // The interrupt causes that have arisen, enabled or not, in the IER's bits: RBR holds a byte
  // not yet read, THR became empty and no IIR read or THR write took that back, the modem lines
  // changed since the MSR was read.
  std::uint8_t Arisen = 0;
  bool HoldingFull = false;                // THR holds a byte
  std::uint8_t Holding = 0;                // THR, while the wire cannot take it
  std::uint8_t Lines = 0;                  // MSR bits 4-7
  std::uint8_t Changes = 0;                // MSR bits 0-3
  int Number = 0;                          // 0 for COM1
  bool Running = false;                    // attached, DLAB clear: the quick reads show it
  const std::uint8_t* QuickIir = nullptr;  // while it runs, its IIR; otherwise none
  // Its ports' entries in the bus's quick reads.
  const std::uint8_t** QuickReads = nullptr;
  std::uint8_t Bit = 0;  // 1 << Number
  std::size_t WireCount = 0;
  // The wire's count at which a THR write takes the slower way: the wire's size, or the count
  // before a whole burst while the wire is idle (nothing was offered to the device since the
  // last service), so that the quick way for every other byte tests one bound.
  std::size_t WireSlowAt = IdleBurst - 1;
  std::uint16_t Divisor = 12;              // 9600 bit/s
  bool FormatChanged = false;              // the divisor or format was written and not yet applied
  std::uint8_t AppliedLcr = LcrEightBits;  // the format the device was last given
  std::size_t IncomingAt = 0;
  std::size_t IncomingEnd = 0;
  Line Device;                                        // the device behind the UART
  bool DeviceGone = false;                            // the device's far side is gone for good
  std::array<std::uint8_t, IncomingSize> Incoming{};  // taken from the device, not yet in RBR
  std::array<std::uint8_t, WireSize> Wire{};  // sent by the UART, not yet taken by the device
};

// The port blocks of eight from the lowest UART's to the highest's.
constexpr std::uint16_t FirstBlock =
    *std::min_element(ComBasePorts.begin(), ComBasePorts.end()) / UartPortSpan;
constexpr std::size_t BlockCount =
    *std::max_element(ComBasePorts.begin(), ComBasePorts.end()) / UartPortSpan - FirstBlock + 1;
std::size_t BlockOf(std::uint16_t port) {
  return static_cast<std::size_t>(port / UartPortSpan) - FirstBlock;  // wraps below the first
}

// The UART at each port block, or -1.
constexpr std::array<std::int8_t, BlockCount> UartOfBlock = [] {
  std::array<std::int8_t, BlockCount> uarts{};
  uarts.fill(-1);
  for (int uart = 0; uart < UartCount; ++uart)
    uarts[ComBasePorts[static_cast<std::size_t>(uart)] / UartPortSpan - FirstBlock] =
        static_cast<std::int8_t>(uart);
  return uarts;
}();

struct UartsState {
  LineOpener Opener = nullptr;          // opens the device behind a UART
  UartInterruptOutput Raise = nullptr;  // what the interrupt outputs drive
  std::array<Uart, UartCount> Uarts;
  // At each port, the UART there while it runs (attached, DLAB clear), as the driver has it
  // once the port is set up: its registers are then reached the quick way. Otherwise none.
  std::array<Uart*, UartPortRange> Running{};
  std::uint8_t Raised = 0;  // bit n: UART n's interrupt output is high
};

UartsState Ports;

void SampleLines(Uart& uart);
void ShowLineStatus(Uart& uart);
void ShowModemStatus(Uart& uart);
void Refresh(Uart& uart);

bool Answers(const Uart& uart) {
  return uart.State == Presence::Present || uart.State == Presence::Closed;
}
bool Connected(const Uart& uart) {
  return uart.State == Presence::Present && !uart.DeviceGone;
}

Uart& UartNumber(int number) {
  return Ports.Uarts[static_cast<std::size_t>(number)];
}

// The UART at a port, or -1.
int UartAt(std::uint16_t port) {
  std::size_t block = BlockOf(port);
  return block < BlockCount ? UartOfBlock[block] : -1;
}

// Whether reading the register changes the UART, so that the read takes the slower way: RBR
// always, MSR while it shows a change, IIR while it shows THR empty.
bool ReadChanges(const Uart& uart, unsigned offset) {
  return offset == UartData || (offset == UartMsr && uart.Changes != 0) ||
         (offset == UartIir && uart.Registers[UartIir] == IirTransmitEmpty);
}

// The register a read at the offset gives by the quick way: none while the UART does not run or
// the read changes it.
const std::uint8_t* QuickRead(const Uart& uart, unsigned offset) {
  return uart.Running && !ReadChanges(uart, offset) ? &uart.Registers[offset] : nullptr;
}

// After the UART's presence or its DLAB changed.
void UpdateRunning(Uart& uart) {
  uart.Running = uart.State == Presence::Present && !(uart.Registers[UartLcr] & LcrDivisorLatch);
  std::size_t base = ComBasePorts[static_cast<std::size_t>(uart.Number)] - FirstUartPort;
  for (unsigned offset = 0; offset < UartPortSpan; ++offset) {
    Ports.Running[base + offset] = uart.Running ? &uart : nullptr;
    uart.QuickReads[offset] = QuickRead(uart, offset);
  }
  uart.QuickIir = uart.Running ? &uart.Registers[UartIir] : nullptr;
}

void Attach(int number) {
  Uart& uart = UartNumber(number);
  if (uart.State != Presence::Untouched) return;
  uart.State = Presence::Absent;
  if (Ports.Opener == nullptr || !Ports.Opener(number + 1, uart.Device)) return;
  uart.State = Presence::Present;
  // The lines as the device has them now are where the MSR starts, without a change.
  SampleLines(uart);
  uart.Changes = 0;
  uart.Arisen &= static_cast<std::uint8_t>(~IerModemStatus);
  ShowModemStatus(uart);
  Refresh(uart);
  UpdateRunning(uart);
}

void ApplyFormat(Uart& uart) {
  if (!Connected(uart)) return;
  std::uint8_t format = uart.Registers[UartLcr] & LcrFormatBits;
  uart.Device.Ops->SetFormat(uart.Device.State, uart.Divisor, format);
  uart.AppliedLcr = format;
  uart.FormatChanged = false;
}

// The next byte the device gave comes into RBR.
void FillReceiver(Uart& uart) {
  if ((uart.Arisen & IerReceivedData) || uart.IncomingAt == uart.IncomingEnd) return;
  uart.Registers[UartData] = uart.Incoming[uart.IncomingAt++];
  uart.Arisen |= IerReceivedData;
  ShowLineStatus(uart);
}

// Offers the wire to the device; what it took leaves the wire, and THR moves on when it can.
void Flush(Uart& uart) {
  if (Connected(uart) && uart.WireCount > 0) {
    ssize_t taken = uart.Device.Ops->Transmit(uart.Device.State, uart.Wire.data(), uart.WireCount);
    if (taken == LineGone) {
      uart.DeviceGone = true;
    } else if (taken > 0) {
      std::size_t count = static_cast<std::size_t>(taken);
      std::memmove(uart.Wire.data(), uart.Wire.data() + count, uart.WireCount - count);
      uart.WireCount -= count;
    }
  }
  // A device that is gone takes everything and delivers nothing, as a dead line does.
  if (uart.State != Presence::Present || uart.DeviceGone) uart.WireCount = 0;
  if (uart.HoldingFull && uart.WireCount < WireSize) {
    uart.Wire[uart.WireCount++] = uart.Holding;
    uart.HoldingFull = false;
    uart.Arisen |= IerTransmitEmpty;
  }
  ShowLineStatus(uart);
}

bool WireIdle(const Uart& uart) {
  return uart.WireSlowAt != WireSize;
}

void PutOnWire(Uart& uart, std::uint8_t byte) {
  uart.Wire[uart.WireCount++] = byte;
  uart.Arisen |= IerTransmitEmpty;  // THR is empty again at once, the wire busy
  uart.Registers[UartLsr] =
      static_cast<std::uint8_t>((uart.Registers[UartLsr] & LsrDataReady) | LsrTransmitEmpty);
}

void SampleLines(Uart& uart) {
  LineStatus status;
  if (Connected(uart)) status = uart.Device.Ops->ReadStatus(uart.Device.State);
  std::uint8_t lines = static_cast<std::uint8_t>((status.ClearToSend ? MsrCts : 0) |
                                                 (status.Carrier ? MsrDcd | MsrDsr : 0));
  std::uint8_t changed = lines ^ uart.Lines;
  if (changed & MsrCts) uart.Changes |= MsrCtsChanged;
  if (changed & MsrDsr) uart.Changes |= MsrDsrChanged;
  if (changed & MsrDcd) uart.Changes |= MsrDcdChanged;
  if (uart.Changes != 0) uart.Arisen |= IerModemStatus;
  uart.Lines = lines;
  ShowModemStatus(uart);
}

void Receive(Uart& uart) {
  if (!Connected(uart) || (uart.Arisen & IerReceivedData) || uart.IncomingAt != uart.IncomingEnd)
    return;
  ssize_t count = uart.Device.Ops->Receive(uart.Device.State, uart.Incoming.data(), IncomingSize);
  if (count == LineGone) {
    uart.DeviceGone = true;
  } else if (count > 0) {
    uart.IncomingAt = 0;
    uart.IncomingEnd = static_cast<std::size_t>(count);
    FillReceiver(uart);
  }
}

// The IIR for each set of enabled causes that have arisen: the one of the highest priority.
// Line status (parity, framing and overrun errors) is not emulated, so that cause never arises.
constexpr std::array<std::uint8_t, 16> IirOfCauses = [] {
  std::array<std::uint8_t, 16> iir{};
  for (std::size_t causes = 0; causes < iir.size(); ++causes) {
    if (causes & IerLineStatus)
      iir[causes] = IirLineStatus;
    else if (causes & IerReceivedData)
      iir[causes] = IirReceivedData;
    else if (causes & IerTransmitEmpty)
      iir[causes] = IirTransmitEmpty;
    else if (causes & IerModemStatus)
      iir[causes] = IirModemStatus;
    else
      iir[causes] = IirNonePending;
  }
  return iir;
}();

// The registers that show the UART's state, as they must read after its last change: IIR, LSR
// and MSR.
struct Shown {
  std::uint8_t Iir, Lsr, Msr;
};
Shown ShownState(const Uart& uart) {
  Shown shown;
  shown.Iir = IirOfCauses[uart.Arisen & uart.Registers[UartIer]];
  shown.Lsr = static_cast<std::uint8_t>(
      (uart.Arisen & IerReceivedData ? LsrDataReady : 0) |
      (uart.HoldingFull ? 0 : LsrTransmitEmpty) |
      (!uart.HoldingFull && uart.WireCount == 0 && WireIdle(uart) ? LsrIdle : 0));
  shown.Msr = uart.Lines | uart.Changes;
  return shown;
}

// Whether the registers show the UART as it is; the debug build checks it at every read.
bool ShowsItsState(const Uart& uart) {
  Shown shown = ShownState(uart);
  bool quick = true;
  for (unsigned offset = 0; offset < UartPortSpan; ++offset)
    quick = quick && uart.QuickReads[offset] == QuickRead(uart, offset);
  return quick && uart.Registers[UartIir] == shown.Iir && uart.Registers[UartLsr] == shown.Lsr &&
         uart.Registers[UartMsr] == shown.Msr;
}

void ShowLineStatus(Uart& uart) {
  uart.Registers[UartLsr] = ShownState(uart).Lsr;
}

void ShowModemStatus(Uart& uart) {
  uart.Registers[UartMsr] = uart.Lines | uart.Changes;
  uart.QuickReads[UartMsr] = QuickRead(uart, UartMsr);
}

// After anything that may have changed a UART's causes, its IER or OUT2: the IIR worked out
// again, and the interrupt output (an enabled cause and OUT2 on) raised when it rose.
void Refresh(Uart& uart) {
  assert(Answers(uart));
  std::uint8_t enabled = uart.Arisen & uart.Registers[UartIer];
  std::uint8_t cause = IirOfCauses[enabled];
  uart.Registers[UartIir] = cause;
  uart.QuickReads[UartIir] = cause != IirTransmitEmpty ? uart.QuickIir : nullptr;
  std::uint8_t raised = enabled != 0 && (uart.Registers[UartMcr] & McrOut2) ? uart.Bit : 0;
  if (raised == (Ports.Raised & uart.Bit)) return;
  std::uint8_t before = Ports.Raised;
  Ports.Raised ^= uart.Bit;
  if (raised && Ports.Raise != nullptr) Ports.Raise(before, Ports.Raised);
}

// A read that changes the UART: RBR gives its byte and takes the next, IIR showing THR empty
// takes that cause back, MSR forgets the changes it shows. The reads that change nothing rarely
// come this far: the bus answers them from the quick reads.
std::uint8_t ReadWithEffect(Uart& uart, unsigned offset) {
  std::uint8_t value = uart.Registers[offset];
  if (offset == UartData) {
    uart.Arisen &= static_cast<std::uint8_t>(~IerReceivedData);
    ShowLineStatus(uart);
    FillReceiver(uart);
  } else if (offset == UartIir) {
    uart.Arisen &= static_cast<std::uint8_t>(~IerTransmitEmpty);
  } else {
    uart.Changes = 0;
    uart.Arisen &= static_cast<std::uint8_t>(~IerModemStatus);
    ShowModemStatus(uart);
  }
  Refresh(uart);
  return value;
}

std::uint8_t ReadRegister(Uart& uart, unsigned offset) {
  assert(ShowsItsState(uart) && "a change of the UART was not refreshed");
  if (ReadChanges(uart, offset)) return ReadWithEffect(uart, offset);
  return uart.Registers[offset];
}

// A byte written to THR over a full wire: the wire is offered to the device first, and a byte
// written over a full THR is lost, as on the chip.
[[gnu::noinline]] void TransmitOnFullWire(Uart& uart, std::uint8_t value) {
  Flush(uart);
  if (uart.WireCount < WireSize) {
    PutOnWire(uart, value);
  } else {
    uart.Holding = value;
    uart.HoldingFull = true;
    uart.Arisen &= static_cast<std::uint8_t>(~IerTransmitEmpty);
    ShowLineStatus(uart);
  }
  Refresh(uart);
}

// The byte that makes an idle wire's burst: the wire is offered to the device with it, and the
// bytes after it gather for the next service.
[[gnu::noinline]] void TransmitOnIdleWire(Uart& uart, std::uint8_t value) {
  uart.WireSlowAt = WireSize;
  PutOnWire(uart, value);
  Flush(uart);
  Refresh(uart);
}

// THR and IER with DLAB clear, the two registers the driver writes for every byte it sends.
void WriteTransmitter(Uart& uart, std::uint8_t value) {
  if (uart.WireCount >= uart.WireSlowAt) {
    if (uart.WireCount == WireSize) return TransmitOnFullWire(uart, value);
    return TransmitOnIdleWire(uart, value);
  }
  PutOnWire(uart, value);
  Refresh(uart);
}
void WriteInterruptEnable(Uart& uart, std::uint8_t value) {
  // Enabling the transmitter interrupt while THR is empty raises it at once.
  if ((value & IerTransmitEmpty) && !(uart.Registers[UartIer] & IerTransmitEmpty) &&
      !uart.HoldingFull)
    uart.Arisen |= IerTransmitEmpty;
  std::uint8_t before = uart.Arisen & uart.Registers[UartIer];
  uart.Registers[UartIer] =
      value & (IerReceivedData | IerTransmitEmpty | IerLineStatus | IerModemStatus);
  // Disabling a cause that has not arisen, as the driver does once its ring is empty, changes
  // neither the IIR nor the output.
  if ((uart.Arisen & uart.Registers[UartIer]) != before) Refresh(uart);
}

bool Latched(const Uart& uart) {
  return uart.Registers[UartLcr] & LcrDivisorLatch;
}

// The first touch attaches the device. A UART without one, or with one that is closed, the
// divisor latch, and the registers written only to set the port up are reached this slower way.
[[gnu::noinline]] std::uint8_t ReadSlowly(std::uint16_t port) {
  int number = UartAt(port);
  if (number < 0) return 0xFF;  // nothing on the bus answers
  unsigned offset = port % UartPortSpan;
  Attach(number);
  Uart& uart = UartNumber(number);
  if (!Answers(uart)) return 0xFF;
  if (Latched(uart) && offset == UartData) return static_cast<std::uint8_t>(uart.Divisor & 0xFF);
  if (Latched(uart) && offset == UartIer) return static_cast<std::uint8_t>(uart.Divisor >> 8);
  return ReadRegister(uart, offset);
}

[[gnu::noinline]] void WriteSlowly(std::uint16_t port, std::uint8_t value) {
  int number = UartAt(port);
  if (number < 0) return;
  int offset = port & (UartPortSpan - 1);
  Attach(number);
  Uart& uart = UartNumber(number);
  if (!Answers(uart)) return;
  switch (offset) {
    case UartData:
      if (!Latched(uart)) return WriteTransmitter(uart, value);
      uart.Divisor = static_cast<std::uint16_t>((uart.Divisor & 0xFF00) | value);
      uart.FormatChanged = true;
      break;
    case UartIer:
      if (!Latched(uart)) return WriteInterruptEnable(uart, value);
      uart.Divisor = static_cast<std::uint16_t>((uart.Divisor & 0x00FF) | (value << 8));
      uart.FormatChanged = true;
      break;
    case UartLcr:
      uart.Registers[UartLcr] = value;
      UpdateRunning(uart);
      if (!(value & LcrDivisorLatch) &&
          (uart.FormatChanged || (value & LcrFormatBits) != uart.AppliedLcr))
        ApplyFormat(uart);
      break;
    case UartMcr: {
      std::uint8_t before = uart.Registers[UartMcr];
      std::uint8_t mcr = value & McrBits;
      uart.Registers[UartMcr] = mcr;
      if (((before ^ mcr) & (McrDtr | McrRts)) && Connected(uart))
        uart.Device.Ops->SetModemControl(uart.Device.State, mcr & McrDtr, mcr & McrRts);
      Refresh(uart);
      break;
    }
    default:
      break;  // IIR (a 16550's FCR), LSR, MSR and base + 7 take nothing
  }
}

Uart* RunningAt(std::uint16_t port) {
  std::size_t at = static_cast<std::size_t>(port) - FirstUartPort;  // wraps below the range
  return at < UartPortRange ? Ports.Running[at] : nullptr;
}

}  // namespace

bool QuickReadsShowTheirUart(std::uint16_t port) {
  int number = UartAt(port);
  return number >= 0 && ShowsItsState(UartNumber(number));
}

std::uint8_t UartRead(std::uint16_t port) {
  Uart* uart = RunningAt(port);
  if (uart == nullptr) return ReadSlowly(port);
  return ReadRegister(*uart, port % UartPortSpan);
}

void UartWrite(std::uint16_t port, std::uint8_t value) {
  Uart* uart = RunningAt(port);
  int offset = port & (UartPortSpan - 1);
  if (uart != nullptr && offset == UartData) return WriteTransmitter(*uart, value);
  if (uart != nullptr && offset == UartIer) return WriteInterruptEnable(*uart, value);
  WriteSlowly(port, value);
}

void ResetUarts(LineOpener opener, UartInterruptOutput raise) {
  for (Uart& uart : Ports.Uarts) {
    if (uart.State == Presence::Present) uart.Device.Ops->Close(uart.Device.State);
  }
  Ports = UartsState();
  Bus.QuickReads.fill(nullptr);
  Ports.Opener = opener;
  Ports.Raise = raise;
  for (int number = 0; number < UartCount; ++number) {
    Uart& uart = UartNumber(number);
    uart.Number = number;
    uart.Bit = static_cast<std::uint8_t>(1 << number);
    uart.QuickReads =
        &Bus.QuickReads[ComBasePorts[static_cast<std::size_t>(number)] - FirstUartPort];
  }
}

int AddUartWaits(LineWait* entries, int max, int* timeoutMs) {
  int filled = 0;
  for (Uart& uart : Ports.Uarts) {
    if (!Connected(uart)) continue;
    bool wantInput = !(uart.Arisen & IerReceivedData) && uart.IncomingAt == uart.IncomingEnd;
    filled += uart.Device.Ops->AddWaits(uart.Device.State, entries + filled, max - filled,
                                        wantInput, uart.WireCount > 0, timeoutMs);
  }
  return filled;
}

void ServiceUarts() {
  // What the handlers send while the lines are serviced gathers for the flush that ends it.
  for (Uart& uart : Ports.Uarts) {
    if (uart.State != Presence::Present) continue;
    uart.WireSlowAt = WireSize;
    Flush(uart);
    Receive(uart);
    SampleLines(uart);
    Refresh(uart);
  }
}

void FlushUarts() {
  for (Uart& uart : Ports.Uarts) {
    if (uart.State != Presence::Present) continue;
    uart.WireSlowAt = IdleBurst - 1;
    Flush(uart);
    Refresh(uart);
  }
}

bool UartLineGone() {
  return std::any_of(Ports.Uarts.begin(), Ports.Uarts.end(), [](const Uart& uart) {
    return uart.State == Presence::Present && uart.DeviceGone;
  });
}

void CloseUartLines() {
  for (Uart& uart : Ports.Uarts) {
    if (uart.State != Presence::Present) continue;
    // What the UART sent before the end still reaches the caller, if the device takes it soon.
    for (int waited = 0; Connected(uart) && uart.WireCount > 0 && waited < FinalFlushMs;
         waited += 10) {
      Flush(uart);
      if (uart.WireCount > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    uart.Device.Ops->Close(uart.Device.State);
    uart.Device = Line();
    uart.State = Presence::Closed;
    UpdateRunning(uart);
    uart.DeviceGone = true;
    SampleLines(uart);
    Refresh(uart);
  }
}
