// The emulated 8250 UARTs of COM1 to COM4 as the machine (platform/machine/machine.cpp) drives
// them: the port accesses that are theirs, the service of the lines behind them, and their
// interrupt outputs, which they hand to whatever the machine wired them to at the reset.
#pragma once

#include <cstdint>

#include "platform/line/serial_line.h"
#include "platform/pc/pc_io.h"

inline constexpr int UartCount = ComPortCount;

// Called by the UARTs when an interrupt output (a cause pending and OUT2 on) rises, with every
// output before and after: bit n for UART n. A fall latches nothing on the PC's edge-triggered
// 8259, so the UARTs do not report it. At a reset every output is low.
using UartInterruptOutput = void (*)(std::uint8_t before, std::uint8_t after);

// A port access in the UARTs' range: what they answer there (0xFF where none sits), and the
// write they take.
std::uint8_t UartRead(std::uint16_t port);
void UartWrite(std::uint16_t port, std::uint8_t value);
// Every UART untouched, its device closed; lines are opened with opener when a UART is first
// touched, and the interrupt outputs drive raise.
void ResetUarts(LineOpener opener, UartInterruptOutput raise);
// The lines' part in a wait: fills entries (at most max), and may shorten the timeout; the count
// filled.
int AddUartWaits(LineWait* entries, int max, int* timeoutMs);
void ServiceUarts();
// A service of the lines is ServiceUarts, the interrupts it raised, then FlushUarts.
void FlushUarts();
bool UartLineGone();
void CloseUartLines();
