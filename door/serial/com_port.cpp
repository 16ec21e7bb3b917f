// The interrupt-driven UART driver: ComOpen takes over a port's registers, IRQ and vector,
// ComInterrupt fills RxRing and drains TxRing, and ComClose (from the exit handler on every way
// out) gives them back. The program changes the rings' shared counts and positions only with
// interrupts disabled; the handler runs with them disabled throughout.
//
// One byte on its way to the caller:
//  1. SendText (door/caller/terminal_output.cpp) writes the text to the local console
//  (ConsoleWrite)
//     and, unless the caller is local, hands it to ComPutString, which gives it to ComPutChar
//     byte by byte.
//  2. ComPutChar waits (halting) while TxRing is full, stores the byte at TxHead and, with CTS
//     up, sets IER's transmitter-empty bit. The emulated UART (platform/machine/uart.cpp, UartWrite
//     and WriteInterruptEnable) raises that cause at once while THR is empty; its Refresh works out
//     the IIR again and, as the UART's output rises, RaiseUartInterruptLines latches the IRQ in
//     the 8259 (platform/machine/machine.cpp), and the EnableInterrupts that ends ComPutChar
//     delivers it. With interrupts off, the reads that change nothing are answered inline by PortIn
//     (platform/machine/pc_bus.h) from the UART's register file.
//  3. ComInterrupt reads IIR, finds THR empty, and writes the byte at TxTail to the data port;
//     PortOut takes it to UartWrite, whose WriteTransmitter has PutOnWire put it on the UART's
//     wire. The next THR interrupt sends the next byte, until TxRing is empty and the handler
//     turns the cause off.
//  4. At the next service of the lines (ServiceSerialLines, after each wait and halt), or at
//     once when an idle wire holds its first 64 bytes or the wire is full, the UART's Flush
//     offers the wire to the device behind it through its LineOps Transmit. With --utf8 the
//     UTF-8 layer (platform/line/line_layers.cpp, EncodeLineUtf8) turns code page 437 into UTF-8
//     first, and with --telnet the telnet layer under it doubles 0xFF (TelnetFilter::Escape)
//     and sends its own replies first.
//  5. The backend writes it: TtyTransmit (platform/line/posix/tty_line.cpp) or HandedTransmit
//     (platform/line/posix/handed_line.cpp), through LineSystem.Write or LineSystem.Send, to the
//     serial device, the pty or the socket at whose far end the caller sits.
//
// One key on its way back:
//  1. A wait polls the device (AddSerialWaits); ServiceSerialLines then has the UART's Receive
//     take bytes through LineOps Receive, while RBR is free: TtyReceive or HandedReceive reads
//     them, the telnet layer filters out its commands and answers them, and the UTF-8 layer
//     turns UTF-8 into code page 437 (Utf8LineDecoder).
//  2. The UART puts the next byte in RBR (FillReceiver); the received-data cause latches the
//     IRQ, and the interrupt is delivered at that poll point.
//  3. ComInterrupt reads IIR, finds received data, and stores the byte from the data port at
//     RxHead, which frees RBR for the next byte.
//  4. GetCallerKey (door/caller/caller_input.cpp) halts until the keyboard or the line has a key,
//  and
//     TakeLineKey (door/caller/line_keys.cpp) takes the ring's bytes with ComRxEmpty and
//     ComGetChar; FilterLineByte there drops the terminal's escape sequences and makes DEL a
//     Backspace, and the key becomes LastKey.
#include "door/serial/com_port.h"

#include <algorithm>
#include <array>

#include "platform/machine/pc_bus.h"
#include "platform/pc/pc_io.h"
#include "platform/seam/platform.h"

namespace {

struct PortTables {
  std::uint16_t BasePort;
  std::uint8_t IntVector;
  std::uint8_t Irq;
};
constexpr std::array<PortTables, ComPortCount> ComPorts = {{
    {ComBasePorts[0], ComVectors[0], ComIrqs[0]},
    {ComBasePorts[1], ComVectors[1], ComIrqs[1]},
    {ComBasePorts[2], ComVectors[2], ComIrqs[2]},
    {ComBasePorts[3], ComVectors[3], ComIrqs[3]},
}};

constexpr std::uint16_t RxSize = 128;
constexpr std::uint16_t TxSize = 16;
// The pause between looks at a full transmit ring while a key waits.
constexpr unsigned KeyWaitPauseMs = 20;

struct ComState {
  bool PortOpen = false;
  // The open port's registers.
  std::uint16_t DataPort = 0;
  std::uint16_t IerPort = 0;
  std::uint16_t IirPort = 0;
  std::uint16_t LcrPort = 0;
  std::uint16_t McrPort = 0;
  std::uint16_t LsrPort = 0;
  std::uint16_t MsrPort = 0;
  std::uint8_t IntVector = 0;   // the port's interrupt vector
  std::uint8_t IrqMaskBit = 0;  // its bit in the PIC's mask register
  // Found on open, given back on close.
  std::uint8_t SavedIer = 0;
  std::uint8_t SavedMcr = 0;
  std::uint8_t SavedPicMask = 0;
  InterruptHandler SavedVector = nullptr;
  // Positions 1..RxSize and 1..TxSize, as the rings are drawn.
  std::array<std::uint8_t, RxSize + 1> RxRing{};
  std::uint16_t RxHead = 1;  // where the handler stores the next byte
  std::uint16_t RxTail = 1;  // the oldest unread byte
  std::uint16_t RxCount = 0;
  std::array<std::uint8_t, TxSize + 1> TxRing{};
  std::uint16_t TxHead = 1;  // where ComPutChar stores the next byte
  std::uint16_t TxTail = 1;  // the next byte to send
  std::uint16_t TxCount = 0;
  // Sending stalled for good (CTS held off): ComPutChar drops bytes instead of waiting, until
  // the handler sends again.
  bool TxStalled = false;
  // Bytes the handler has sent, and the second from which a full ring has not sent a ring's
  // worth of them (-1: none), with the count at that second.
  std::uint32_t TxSent = 0;
  int StallFrom = -1;
  std::uint32_t SentAtStallFrom = 0;
  ExitHandler SavedExitHandler = nullptr;  // the handler to chain to after ours
};

ComState Com;

std::uint16_t Advance(std::uint16_t position, std::uint16_t size) {
  return position == size ? 1 : static_cast<std::uint16_t>(position + 1);
}

void SetIerBits(std::uint8_t bits) {
  PortOut(Com.IerPort, PortIn(Com.IerPort) | bits);
}
void ClearIerBits(std::uint8_t bits) {
  PortOut(Com.IerPort, PortIn(Com.IerPort) & static_cast<std::uint8_t>(~bits));
}

void ComInterrupt() {
  for (std::uint8_t iir = PortIn(Com.IirPort); !(iir & IirNonePending); iir = PortIn(Com.IirPort)) {
    switch (iir & IirKindMask) {
      case IirReceivedData: {
        std::uint8_t byte = PortIn(Com.DataPort);
        if (Com.RxCount < RxSize) {
          Com.RxRing[Com.RxHead] = byte;
          Com.RxHead = Advance(Com.RxHead, RxSize);
          ++Com.RxCount;
        }
        break;
      }
      case IirTransmitEmpty:
        if (Com.TxCount == 0 || !(PortIn(Com.MsrPort) & MsrCts)) {
          ClearIerBits(IerTransmitEmpty);
        } else if (PortIn(Com.LsrPort) & LsrTransmitEmpty) {
          PortOut(Com.DataPort, Com.TxRing[Com.TxTail]);
          Com.TxTail = Advance(Com.TxTail, TxSize);
          --Com.TxCount;
          ++Com.TxSent;
          Com.TxStalled = false;
        }
        break;
      case IirModemStatus: {
        std::uint8_t msr = PortIn(Com.MsrPort);
        if (msr & MsrCtsChanged) {
          if (msr & MsrCts)
            SetIerBits(IerTransmitEmpty);
          else
            ClearIerBits(IerTransmitEmpty);
        }
        break;
      }
      case IirLineStatus:
        PortIn(Com.LsrPort);
        break;
    }
  }
  PortOut(PicCommandPort, PicEndOfInterrupt);
}

void ComExitHandler() {
  ComClose();
  SetExitHandler(Com.SavedExitHandler);
}

// Seconds of the day, for the patience of a full transmit ring.
int SecondOfDay() {
  TimeOfDay now = ReadTimeOfDay();
  return (now.Hour * 60 + now.Minute) * 60 + now.Second;
}

}  // namespace

void ComOpen(std::uint16_t port, std::uint16_t& result) {
  if (Com.PortOpen) {
    result = 3;
    return;
  }
  if (port < 1 || port > 4) {
    result = 1;
    return;
  }
  const PortTables& tables = ComPorts[port - 1];
  Com.DataPort = tables.BasePort;
  Com.IerPort = tables.BasePort + UartIer;
  Com.IirPort = tables.BasePort + UartIir;
  Com.LcrPort = tables.BasePort + UartLcr;
  Com.McrPort = tables.BasePort + UartMcr;
  Com.LsrPort = tables.BasePort + UartLsr;
  Com.MsrPort = tables.BasePort + UartMsr;
  Com.IntVector = tables.IntVector;
  Com.IrqMaskBit = static_cast<std::uint8_t>(1 << tables.Irq);

  Com.SavedIer = PortIn(Com.IerPort);
  PortOut(Com.IerPort, 0x00);
  if (PortIn(Com.IerPort) != 0) {
    result = 2;
    return;
  }
  result = 0;

  DisableInterrupts();
  Com.SavedPicMask = PortIn(PicMaskPort);
  PortOut(PicMaskPort, Com.SavedPicMask | Com.IrqMaskBit);
  EnableInterrupts();
  ComResetTx();
  ComResetRx();
  Com.SavedVector = GetInterruptVector(Com.IntVector);
  SetInterruptVector(Com.IntVector, ComInterrupt);
  Com.PortOpen = true;
  Com.TxStalled = false;
  Com.StallFrom = -1;
  PortOut(Com.LcrPort, LcrEightBits);
  DisableInterrupts();
  Com.SavedMcr = PortIn(Com.McrPort);
  PortOut(Com.McrPort, (Com.SavedMcr & McrDtr) | McrRts | McrOut2);
  EnableInterrupts();
  PortOut(Com.IerPort, IerReceivedData | IerModemStatus);
  DisableInterrupts();
  PortOut(PicMaskPort, PortIn(PicMaskPort) & static_cast<std::uint8_t>(~Com.IrqMaskBit));
  EnableInterrupts();
}

void ComClose() {
  if (!Com.PortOpen) return;
  Com.PortOpen = false;
  PortOut(Com.McrPort, Com.SavedMcr);
  PortOut(Com.IerPort, Com.SavedIer);
  DisableInterrupts();
  std::uint8_t now = PortIn(PicMaskPort);
  PortOut(PicMaskPort,
          static_cast<std::uint8_t>((now & ~Com.IrqMaskBit) | (Com.SavedPicMask & Com.IrqMaskBit)));
  EnableInterrupts();
  SetInterruptVector(Com.IntVector, Com.SavedVector);
}

void ComSetBaud(std::uint32_t rate) {
  if (!Com.PortOpen) return;
  if (rate < 2) rate = 2;
  std::uint16_t divisor =
      static_cast<std::uint16_t>(std::max<std::uint32_t>(1, UartBaudClock / rate));
  DisableInterrupts();
  PortOut(Com.LcrPort, PortIn(Com.LcrPort) | LcrDivisorLatch);
  PortOut(Com.DataPort, static_cast<std::uint8_t>(divisor & 0xFF));
  PortOut(Com.IerPort, static_cast<std::uint8_t>(divisor >> 8));
  PortOut(Com.LcrPort, PortIn(Com.LcrPort) & static_cast<std::uint8_t>(~LcrDivisorLatch));
  EnableInterrupts();
}

void ComSetLine(std::uint8_t kind, std::uint8_t stopBits) {
  if (!Com.PortOpen) return;
  // A kind outside 0 to 4 is taken as 0, the only one the door uses.
  constexpr std::array<std::uint8_t, 5> LineBits = {0x03, 0x1A, 0x0A, 0x3A, 0x2A};
  std::uint8_t value = LineBits[kind < LineBits.size() ? kind : 0];
  if (stopBits == 2) value |= LcrTwoStopBits;
  DisableInterrupts();
  PortOut(Com.LcrPort, static_cast<std::uint8_t>((PortIn(Com.LcrPort) & LcrBreak) | value));
  EnableInterrupts();
}

void ComPutChar(char character) {
  if (!Com.PortOpen) return;
  // The wait halts between looks, so that the handler (and the line) can move meanwhile. It
  // ends without the byte when the carrier is gone or sending has stalled for good, or has
  // stalled long enough while the sysop has a key for the door.
  // The clock is read only once the ring is full: a board is thousands of bytes, and most of
  // them find room at once. The stall is counted from the moment a full ring has not sent a
  // ring's worth since, so that a caller who reads a byte now and then holds the door no
  // longer than one who reads none.
  while (ComTxFull()) {
    if (Com.TxStalled || !ComCarrier()) return;
    int now = SecondOfDay();
    if (Com.StallFrom < 0 || Com.TxSent - Com.SentAtStallFrom >= TxSize) {
      Com.StallFrom = now;
      Com.SentAtStallFrom = Com.TxSent;
    }
    int waited = (now - Com.StallFrom + 86400) % 86400;
    bool sysopKey = KeyWaiting();
    if (waited >= ComStallSeconds || (sysopKey && waited >= ComKeyPatienceSeconds)) {
      Com.TxStalled = true;
      return;
    }
    // A halt does not sleep while a key waits (the program may be about to read it): the wait
    // then goes on in short pauses.
    if (sysopKey)
      Delay(KeyWaitPauseMs);
    else
      Halt();
  }
  DisableInterrupts();
  Com.TxRing[Com.TxHead] = static_cast<std::uint8_t>(character);
  Com.TxHead = Advance(Com.TxHead, TxSize);
  ++Com.TxCount;
  if (PortIn(Com.MsrPort) & MsrCts) SetIerBits(IerTransmitEmpty);
  EnableInterrupts();
}

void ComPutString(std::string_view text) {
  for (char character : text) ComPutChar(character);
}

char ComGetChar() {
  if (!Com.PortOpen || Com.RxCount == 0) return 0;
  DisableInterrupts();
  std::uint8_t byte = Com.RxRing[Com.RxTail];
  Com.RxTail = Advance(Com.RxTail, RxSize);
  --Com.RxCount;
  EnableInterrupts();
  return static_cast<char>(byte);
}

bool ComRxEmpty() {
  return !Com.PortOpen || Com.RxCount == 0;
}

bool ComTxFull() {
  return Com.PortOpen && Com.TxCount == TxSize;
}

bool ComCarrier() {
  return Com.PortOpen && (PortIn(Com.MsrPort) & MsrDcd);
}

void ComResetRx() {
  DisableInterrupts();
  Com.RxCount = 0;
  Com.RxHead = 1;
  Com.RxTail = 1;
  EnableInterrupts();
}

void ComResetTx() {
  DisableInterrupts();
  Com.TxCount = 0;
  Com.TxHead = 1;
  Com.TxTail = 1;
  Com.StallFrom = -1;
  EnableInterrupts();
}

void ComInstallExitHandler() {
  Com.SavedExitHandler = GetExitHandler();
  SetExitHandler(ComExitHandler);
}
