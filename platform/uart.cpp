// The emulated 8250/16450 UARTs of COM1 to COM4: their registers, the interrupt causes in the
// IIR's order of priority, and the device behind each (a Line), opened the first time the
// program touches the UART. A device that cannot be opened leaves a UART that does not answer.
//
// The UART transmits at once: a byte written to THR goes to the wire, where the bytes wait
// until the device takes them, so that what the driver sends back to back reaches the device in
// one write. Only when the wire is full does THR stay full, and the transmitter holds back the
// driver, as a slow line does. Received bytes are taken from the device only while RBR is free,
// so a byte the program does not take waits in the device, not in the UART.
#include <algorithm>
#include <array>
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

struct Uart {
  Presence State = Presence::Untouched;
  Line Device;                   // the device behind the UART
  bool DeviceGone = false;       // the device's far side is gone for good
  std::uint8_t Received = 0;     // RBR
  bool DataReady = false;        // RBR holds a byte not yet read
  std::uint8_t Holding = 0;      // THR, while the wire cannot take it
  bool HoldingFull = false;      // THR holds a byte
  bool TransmitPending = false;  // the THRE interrupt is pending (cleared by IIR read or THR)
  std::uint8_t Ier = 0;
  std::uint8_t Lcr = LcrEightBits;         // 8 bits, no parity, 1 stop bit, as the BIOS sets it
  std::uint8_t Mcr = McrDtr | McrRts;      // as the BBS holds the call
  std::uint8_t Lines = 0;                  // MSR bits 4-7
  std::uint8_t Changes = 0;                // MSR bits 0-3
  std::uint16_t Divisor = 12;              // 9600 bit/s
  bool FormatChanged = false;              // the divisor or format was written and not yet applied
  std::uint8_t AppliedLcr = LcrEightBits;  // the format the device was last given
  std::array<std::uint8_t, IncomingSize> Incoming{};  // taken from the device, not yet in RBR
  std::size_t IncomingAt = 0;
  std::size_t IncomingEnd = 0;
  std::array<std::uint8_t, WireSize> Wire{};  // sent by the UART, not yet taken by the device
  std::size_t WireCount = 0;
};

struct UartsState {
  LineOpener Opener = nullptr;  // opens the device behind a UART
  std::array<Uart, UartCount> Uarts;
};

UartsState Ports;

void SampleLines(Uart& uart);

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
}

void ApplyFormat(Uart& uart) {
  if (!Connected(uart)) return;
  uart.Device.Ops->SetFormat(uart.Device.State, uart.Divisor, uart.Lcr & LcrFormatBits);
  uart.AppliedLcr = uart.Lcr & LcrFormatBits;
  uart.FormatChanged = false;
}

// The next byte the device gave comes into RBR.
void FillReceiver(Uart& uart) {
  if (uart.DataReady || uart.IncomingAt == uart.IncomingEnd) return;
  uart.Received = uart.Incoming[uart.IncomingAt++];
  uart.DataReady = true;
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
    uart.TransmitPending = true;
  }
}

void Transmit(Uart& uart, std::uint8_t byte) {
  if (uart.WireCount == WireSize) Flush(uart);
  if (uart.WireCount < WireSize) {
    uart.Wire[uart.WireCount++] = byte;
    uart.TransmitPending = true;  // THR is empty again at once
  } else {
    uart.Holding = byte;  // a byte written over a full THR is lost, as on the chip
    uart.HoldingFull = true;
    uart.TransmitPending = false;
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
  uart.Lines = lines;
}

void Receive(Uart& uart) {
  if (!Connected(uart) || uart.DataReady || uart.IncomingAt != uart.IncomingEnd) return;
  ssize_t count = uart.Device.Ops->Receive(uart.Device.State, uart.Incoming.data(), IncomingSize);
  if (count == LineGone) {
    uart.DeviceGone = true;
  } else if (count > 0) {
    uart.IncomingAt = 0;
    uart.IncomingEnd = static_cast<std::size_t>(count);
    FillReceiver(uart);
  }
}

std::uint8_t InterruptIdentification(const Uart& uart) {
  if ((uart.Ier & IerReceivedData) && uart.DataReady) return IirReceivedData;
  if ((uart.Ier & IerTransmitEmpty) && uart.TransmitPending) return IirTransmitEmpty;
  if ((uart.Ier & IerModemStatus) && uart.Changes) return IirModemStatus;
  // Line status: parity, framing and overrun errors are not emulated, so that cause never arises.
  return IirNonePending;
}

Uart& UartNumber(int number) {
  return Ports.Uarts[static_cast<std::size_t>(number)];
}

}  // namespace

int UartAt(std::uint16_t port) {
  for (int uart = 0; uart < UartCount; ++uart) {
    if (port >= ComBasePorts[static_cast<std::size_t>(uart)] &&
        port <= ComBasePorts[static_cast<std::size_t>(uart)] + UartPortSpan - 1)
      return uart;
  }
  return -1;
}

int UartIrq(int uart) {
  return ComIrqs[static_cast<std::size_t>(uart)];
}

bool UartInterruptLine(int number) {
  const Uart& uart = UartNumber(number);
  return Answers(uart) && (uart.Mcr & McrOut2) && InterruptIdentification(uart) != IirNonePending;
}

std::uint8_t UartRead(int number, int offset) {
  Attach(number);
  Uart& uart = UartNumber(number);
  if (!Answers(uart)) return 0xFF;
  bool latch = uart.Lcr & LcrDivisorLatch;
  switch (offset) {
    case UartData: {
      if (latch) return static_cast<std::uint8_t>(uart.Divisor & 0xFF);
      std::uint8_t byte = uart.Received;
      uart.DataReady = false;
      FillReceiver(uart);
      return byte;
    }
    case UartIer:
      return latch ? static_cast<std::uint8_t>(uart.Divisor >> 8) : uart.Ier;
    case UartIir: {
      std::uint8_t cause = InterruptIdentification(uart);
      if (cause == IirTransmitEmpty) uart.TransmitPending = false;
      return cause;
    }
    case UartLcr:
      return uart.Lcr;
    case UartMcr:
      return uart.Mcr;
    case UartLsr:
      return static_cast<std::uint8_t>((uart.DataReady ? LsrDataReady : 0) |
                                       (uart.HoldingFull ? 0 : LsrTransmitEmpty) |
                                       (!uart.HoldingFull && uart.WireCount == 0 ? LsrIdle : 0));
    case UartMsr: {
      std::uint8_t value = uart.Lines | uart.Changes;
      uart.Changes = 0;
      return value;
    }
    default:
      return 0xFF;  // the 8250 has no scratch register
  }
}

void UartWrite(int number, int offset, std::uint8_t value) {
  Attach(number);
  Uart& uart = UartNumber(number);
  if (!Answers(uart)) return;
  bool latch = uart.Lcr & LcrDivisorLatch;
  switch (offset) {
    case UartData:
      if (latch) {
        uart.Divisor = static_cast<std::uint16_t>((uart.Divisor & 0xFF00) | value);
        uart.FormatChanged = true;
      } else {
        Transmit(uart, value);
      }
      break;
    case UartIer:
      if (latch) {
        uart.Divisor = static_cast<std::uint16_t>((uart.Divisor & 0x00FF) | (value << 8));
        uart.FormatChanged = true;
      } else {
        // Enabling the transmitter interrupt while THR is empty raises it at once.
        if ((value & IerTransmitEmpty) && !(uart.Ier & IerTransmitEmpty) && !uart.HoldingFull)
          uart.TransmitPending = true;
        uart.Ier = value & (IerReceivedData | IerTransmitEmpty | IerLineStatus | IerModemStatus);
      }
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
      break;
    }
    default:
      break;  // IIR (a 16550's FCR), LSR, MSR and base + 7 take nothing
  }
}

void ResetUarts(LineOpener opener) {
  for (Uart& uart : Ports.Uarts) {
    if (uart.State == Presence::Present) uart.Device.Ops->Close(uart.Device.State);
  }
  Ports = UartsState();
  Ports.Opener = opener;
}

int AddUartWaits(pollfd* entries, int max, int* timeoutMs) {
  int filled = 0;
  for (Uart& uart : Ports.Uarts) {
    if (!Connected(uart)) continue;
    bool wantInput = !uart.DataReady && uart.IncomingAt == uart.IncomingEnd;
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
  }
}

void FlushUarts() {
  for (Uart& uart : Ports.Uarts) {
    if (uart.State == Presence::Present) Flush(uart);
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
  }
}
