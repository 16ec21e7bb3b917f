// The emulated 8250/16450 UARTs of COM1 to COM4: their registers, the interrupt causes in the
// IIR's order of priority, and the device behind each (a Line), opened the first time the
// program touches the UART. A device that cannot be opened leaves a UART that does not answer.
//
// The UART transmits at once: a byte written to THR goes to the wire, where the bytes wait
// until the device takes them, so that what the driver sends back to back reaches the device in
// one write. Only when the wire is full does THR stay full, and the transmitter holds back the
// driver, as a slow line does. Received bytes are taken from the device only while RBR is free,
// so a byte the program does not take waits in the device, not in the UART.
//
// Each UART keeps its IIR and its interrupt output as its registers stand, and works them out
// again only after an access or a service that can change them, so that a port access costs the
// same however many UARTs there are; the PIC hears of the output only when it rises or falls.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "platform/machine.h"
#include "platform/pc_io.h"

namespace {

// Bytes on the wire that the device has not taken yet; a whole board fits.
constexpr std::size_t WireSize = 8192;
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

// The registers come first and together, as every port access reads them.
struct Uart {
  Presence State = Presence::Untouched;
  int Number = 0;  // 0 for COM1
  std::uint8_t Ier = 0;
  std::uint8_t Lcr = LcrEightBits;     // 8 bits, no parity, 1 stop bit, as the BIOS sets it
  std::uint8_t Mcr = McrDtr | McrRts;  // as the BBS holds the call
  std::uint8_t Lines = 0;              // MSR bits 4-7
  std::uint8_t Changes = 0;            // MSR bits 0-3
  // The interrupt causes that have arisen, enabled or not, in the IER's bits: RBR holds a byte
  // not yet read (which LSR shows as data ready), THR became empty and no IIR read or THR write
  // took that back, the modem lines changed since the MSR was read.
  std::uint8_t Arisen = 0;
  std::uint8_t Cause = IirNonePending;     // the IIR, as of the last change
  bool Raised = false;                     // the interrupt output, as the PIC last heard it
  std::uint8_t Received = 0;               // RBR
  std::uint8_t Holding = 0;                // THR, while the wire cannot take it
  bool HoldingFull = false;                // THR holds a byte
  std::uint16_t Divisor = 12;              // 9600 bit/s
  bool FormatChanged = false;              // the divisor or format was written and not yet applied
  std::uint8_t AppliedLcr = LcrEightBits;  // the format the device was last given
  std::size_t WireCount = 0;
  std::size_t IncomingAt = 0;
  std::size_t IncomingEnd = 0;
  Line Device;                                        // the device behind the UART
  bool DeviceGone = false;                            // the device's far side is gone for good
  std::array<std::uint8_t, IncomingSize> Incoming{};  // taken from the device, not yet in RBR
  std::array<std::uint8_t, WireSize> Wire{};  // sent by the UART, not yet taken by the device
};

struct UartsState {
  LineOpener Opener = nullptr;  // opens the device behind a UART
  std::array<Uart, UartCount> Uarts;
};

UartsState Ports;

void SampleLines(Uart& uart);
void Refresh(Uart& uart);

bool Answers(const Uart& uart) {
  return uart.State == Presence::Present || uart.State == Presence::Closed;
}
bool Connected(const Uart& uart) {
  return uart.State == Presence::Present && !uart.DeviceGone;
}

void Attach(int number) {
  Uart& uart = Ports.Uarts[static_cast<std::size_t>(number)];
  if (uart.State != Presence::Untouched) return;
  uart.State = Presence::Absent;
  if (Ports.Opener == nullptr || !Ports.Opener(number + 1, uart.Device)) return;
  uart.State = Presence::Present;
  // The lines as the device has them now are where the MSR starts, without a change.
  SampleLines(uart);
  uart.Changes = 0;
  uart.Arisen &= static_cast<std::uint8_t>(~IerModemStatus);
  Refresh(uart);
}

void ApplyFormat(Uart& uart) {
  if (!Connected(uart)) return;
  uart.Device.Ops->SetFormat(uart.Device.State, uart.Divisor, uart.Lcr & LcrFormatBits);
  uart.AppliedLcr = uart.Lcr & LcrFormatBits;
  uart.FormatChanged = false;
}

// The next byte the device gave comes into RBR.
void FillReceiver(Uart& uart) {
  if ((uart.Arisen & IerReceivedData) || uart.IncomingAt == uart.IncomingEnd) return;
  uart.Received = uart.Incoming[uart.IncomingAt++];
  uart.Arisen |= IerReceivedData;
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
}

void Transmit(Uart& uart, std::uint8_t byte) {
  if (uart.WireCount == WireSize) Flush(uart);
  if (uart.WireCount < WireSize) {
    uart.Wire[uart.WireCount++] = byte;
    uart.Arisen |= IerTransmitEmpty;  // THR is empty again at once
  } else {
    uart.Holding = byte;  // a byte written over a full THR is lost, as on the chip
    uart.HoldingFull = true;
    uart.Arisen &= static_cast<std::uint8_t>(~IerTransmitEmpty);
  }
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

// What the kept IIR must be; the debug build checks it at every IIR read.
[[maybe_unused]] std::uint8_t InterruptIdentification(const Uart& uart) {
  return IirOfCauses[uart.Arisen & uart.Ier];
}

Uart& UartNumber(int number) {
  return Ports.Uarts[static_cast<std::size_t>(number)];
}

// After anything that may have changed a UART's causes, its IER or OUT2: the IIR worked out
// again, and the PIC told when the interrupt output (a cause pending and OUT2 on) moved.
void Refresh(Uart& uart) {
  std::uint8_t enabled = uart.Arisen & uart.Ier;
  uart.Cause = IirOfCauses[enabled];
  bool raised = enabled != 0 && (uart.Mcr & McrOut2) && Answers(uart);
  if (raised == uart.Raised) return;
  uart.Raised = raised;
  SetUartInterruptLine(uart.Number, raised);
}

// A read that changed what the UART signals: its value, once the UART is refreshed. Out of line,
// so that the reads that change nothing need no stack frame.
[[gnu::noinline]] std::uint8_t Refreshed(Uart& uart, std::uint8_t value) {
  Refresh(uart);
  return value;
}

// The registers as the driver reads them with DLAB clear.
std::uint8_t ReadRegister(Uart& uart, int offset) {
  switch (offset) {
    case UartData: {
      std::uint8_t byte = uart.Received;
      uart.Arisen &= static_cast<std::uint8_t>(~IerReceivedData);
      FillReceiver(uart);
      return Refreshed(uart, byte);
    }
    case UartIer:
      return uart.Ier;
    case UartIir: {
      std::uint8_t cause = uart.Cause;
      assert(cause == InterruptIdentification(uart) && "a change of the UART was not refreshed");
      if (cause != IirTransmitEmpty) return cause;
      uart.Arisen &= static_cast<std::uint8_t>(~IerTransmitEmpty);
      return Refreshed(uart, cause);
    }
    case UartLcr:
      return uart.Lcr;
    case UartMcr:
      return uart.Mcr;
    case UartLsr:
      return static_cast<std::uint8_t>((uart.Arisen & IerReceivedData ? LsrDataReady : 0) |
                                       (uart.HoldingFull ? 0 : LsrTransmitEmpty) |
                                       (!uart.HoldingFull && uart.WireCount == 0 ? LsrIdle : 0));
    case UartMsr: {
      std::uint8_t value = uart.Lines | uart.Changes;
      if (uart.Changes == 0) return value;
      uart.Changes = 0;
      uart.Arisen &= static_cast<std::uint8_t>(~IerModemStatus);
      return Refreshed(uart, value);
    }
    default:
      return 0xFF;  // the 8250 has no scratch register
  }
}

// THR and IER with DLAB clear, the two registers the driver writes for every byte it sends.
void WriteTransmitter(Uart& uart, std::uint8_t value) {
  Transmit(uart, value);
  Refresh(uart);
}
void WriteInterruptEnable(Uart& uart, std::uint8_t value) {
  // Enabling the transmitter interrupt while THR is empty raises it at once.
  if ((value & IerTransmitEmpty) && !(uart.Ier & IerTransmitEmpty) && !uart.HoldingFull)
    uart.Arisen |= IerTransmitEmpty;
  uart.Ier = value & (IerReceivedData | IerTransmitEmpty | IerLineStatus | IerModemStatus);
  Refresh(uart);
}

// The first touch attaches the device. A UART without one, or with one that is closed, the
// divisor latch, and the registers written only to set the port up are reached this slower way.
[[gnu::noinline]] std::uint8_t ReadSlowly(int number, int offset) {
  Attach(number);
  Uart& uart = UartNumber(number);
  if (!Answers(uart)) return 0xFF;
  if (uart.Lcr & LcrDivisorLatch) {
    if (offset == UartData) return static_cast<std::uint8_t>(uart.Divisor & 0xFF);
    if (offset == UartIer) return static_cast<std::uint8_t>(uart.Divisor >> 8);
  }
  return ReadRegister(uart, offset);
}

[[gnu::noinline]] void WriteSlowly(int number, int offset, std::uint8_t value) {
  Attach(number);
  Uart& uart = UartNumber(number);
  if (!Answers(uart)) return;
  bool latch = uart.Lcr & LcrDivisorLatch;
  switch (offset) {
    case UartData:
      if (!latch) return WriteTransmitter(uart, value);
      uart.Divisor = static_cast<std::uint16_t>((uart.Divisor & 0xFF00) | value);
      uart.FormatChanged = true;
      break;
    case UartIer:
      if (!latch) return WriteInterruptEnable(uart, value);
      uart.Divisor = static_cast<std::uint16_t>((uart.Divisor & 0x00FF) | (value << 8));
      uart.FormatChanged = true;
      break;
    case UartLcr:
      uart.Lcr = value;
      if (!(value & LcrDivisorLatch) &&
          (uart.FormatChanged || (value & LcrFormatBits) != uart.AppliedLcr))
        ApplyFormat(uart);
      break;
    case UartMcr: {
      std::uint8_t before = uart.Mcr;
      uart.Mcr = value & McrBits;
      if (((before ^ uart.Mcr) & (McrDtr | McrRts)) && Connected(uart))
        uart.Device.Ops->SetModemControl(uart.Device.State, uart.Mcr & McrDtr, uart.Mcr & McrRts);
      Refresh(uart);
      break;
    }
    default:
      break;  // IIR (a 16550's FCR), LSR, MSR and base + 7 take nothing
  }
}

// Whether a UART is attached with DLAB clear, as the driver has it after setting the port up.
bool Running(const Uart& uart) {
  return uart.State == Presence::Present && !(uart.Lcr & LcrDivisorLatch);
}

}  // namespace

std::uint8_t UartRead(int number, int offset) {
  Uart& uart = UartNumber(number);
  if (!Running(uart)) return ReadSlowly(number, offset);
  return ReadRegister(uart, offset);
}

void UartWrite(int number, int offset, std::uint8_t value) {
  Uart& uart = UartNumber(number);
  if (!Running(uart)) return WriteSlowly(number, offset, value);
  if (offset == UartData) return WriteTransmitter(uart, value);
  if (offset == UartIer) return WriteInterruptEnable(uart, value);
  WriteSlowly(number, offset, value);
}

void ResetUarts(LineOpener opener) {
  for (Uart& uart : Ports.Uarts) {
    if (uart.State == Presence::Present) uart.Device.Ops->Close(uart.Device.State);
  }
  Ports = UartsState();
  Ports.Opener = opener;
  for (int number = 0; number < UartCount; ++number) UartNumber(number).Number = number;
}

int AddUartWaits(pollfd* entries, int max, int* timeoutMs) {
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
  for (Uart& uart : Ports.Uarts) {
    if (uart.State != Presence::Present) continue;
    Flush(uart);
    Receive(uart);
    SampleLines(uart);
    Refresh(uart);
  }
}

void FlushUarts() {
  for (Uart& uart : Ports.Uarts) {
    if (uart.State != Presence::Present) continue;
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
      if (uart.WireCount > 0) poll(nullptr, 0, 10);
    }
    uart.Device.Ops->Close(uart.Device.State);
    uart.Device = Line();
    uart.State = Presence::Closed;
    uart.DeviceGone = true;
    SampleLines(uart);
    Refresh(uart);
  }
}
