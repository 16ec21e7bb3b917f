// The PC's I/O facts, written once: where the serial ports sit on the bus and which IRQ and
// vector each raises, the 8259 interrupt controller's ports and commands, and the 8250 UART's
// registers and bits as its data sheet names them. The serial driver and the emulated chips
// both speak in these names. A data header: values only, readable from any folder.
#pragma once

#include <array>
#include <cstdint>

/*
** The serial ports COM1 to COM4. COM3 and COM4 share the IRQs of COM1 and COM2.
*/
inline constexpr int ComPortCount = 4;
inline constexpr std::array<std::uint16_t, ComPortCount> ComBasePorts = {0x3F8, 0x2F8, 0x3E8,
                                                                         0x2E8};
inline constexpr std::array<std::uint8_t, ComPortCount> ComIrqs = {4, 3, 4, 3};
// A UART answers at its base port and the seven above it.
inline constexpr std::uint16_t UartPortSpan = 8;

/*
** The 8259 interrupt controller.
*/
inline constexpr std::uint16_t PicCommandPort = 0x20;    // OCW2/OCW3 written; IRR read
inline constexpr std::uint16_t PicMaskPort = 0x21;       // OCW1: the interrupt mask register
inline constexpr std::uint8_t PicEndOfInterrupt = 0x20;  // OCW2: non-specific end of interrupt
inline constexpr int PicIrqCount = 8;
// IRQ 0..7 come in at vectors 08h..0Fh.
inline constexpr std::uint8_t FirstIrqVector = 0x08;
inline constexpr std::array<std::uint8_t, ComPortCount> ComVectors = {
    FirstIrqVector + ComIrqs[0], FirstIrqVector + ComIrqs[1], FirstIrqVector + ComIrqs[2],
    FirstIrqVector + ComIrqs[3]};

/*
** The 8250 UART: register offsets from the base port.
*/
inline constexpr int UartData = 0;  // RBR read / THR written; DLL with DLAB set
inline constexpr int UartIer = 1;   // interrupt enable; DLM with DLAB set
inline constexpr int UartIir = 2;   // interrupt identification (a 16550's FCR when written)
inline constexpr int UartLcr = 3;   // line control
inline constexpr int UartMcr = 4;   // modem control
inline constexpr int UartLsr = 5;   // line status
inline constexpr int UartMsr = 6;   // modem status

// The divisor latch counts down from this clock: divisor = UartBaudClock / bits per second.
inline constexpr std::uint32_t UartBaudClock = 115200;

// IER: which causes raise the interrupt.
inline constexpr std::uint8_t IerReceivedData = 0x01;   // received data available
inline constexpr std::uint8_t IerTransmitEmpty = 0x02;  // transmitter holding register empty
inline constexpr std::uint8_t IerLineStatus = 0x04;     // receiver line status
inline constexpr std::uint8_t IerModemStatus = 0x08;    // modem status

// IIR: bit 0 clear while an interrupt is pending, the cause in bits 1-2. A 16550 that another
// program left with its FIFOs on shows them in bits 6-7 and a receive time-out in bit 3.
inline constexpr std::uint8_t IirNonePending = 0x01;
inline constexpr std::uint8_t IirKindMask = 0x06;
inline constexpr std::uint8_t IirModemStatus = 0x00;  // lowest priority
inline constexpr std::uint8_t IirTransmitEmpty = 0x02;
inline constexpr std::uint8_t IirReceivedData = 0x04;
inline constexpr std::uint8_t IirLineStatus = 0x06;  // highest priority

// LCR.
inline constexpr std::uint8_t LcrEightBits = 0x03;  // word length 8
inline constexpr std::uint8_t LcrTwoStopBits = 0x04;
inline constexpr std::uint8_t LcrBreak = 0x40;         // set break
inline constexpr std::uint8_t LcrDivisorLatch = 0x80;  // DLAB
inline constexpr std::uint8_t LcrFormatBits = 0x7F;    // word length, stop bits, parity, break

// MCR.
inline constexpr std::uint8_t McrDtr = 0x01;
inline constexpr std::uint8_t McrRts = 0x02;
inline constexpr std::uint8_t McrOut2 = 0x08;  // gates the interrupt output to the PIC
inline constexpr std::uint8_t McrBits = 0x1F;  // DTR, RTS, OUT1, OUT2, loop

// LSR.
inline constexpr std::uint8_t LsrDataReady = 0x01;
inline constexpr std::uint8_t LsrTransmitEmpty = 0x20;  // THRE: THR can take a byte
inline constexpr std::uint8_t LsrIdle = 0x40;           // TEMT: nothing left to send

// MSR: the lines in bits 4-7, their changes since the last read in bits 0-3.
inline constexpr std::uint8_t MsrCtsChanged = 0x01;
inline constexpr std::uint8_t MsrDsrChanged = 0x02;
inline constexpr std::uint8_t MsrDcdChanged = 0x08;
inline constexpr std::uint8_t MsrCts = 0x10;  // clear to send
inline constexpr std::uint8_t MsrDsr = 0x20;  // data set ready
inline constexpr std::uint8_t MsrDcd = 0x80;  // data carrier detect: the carrier
