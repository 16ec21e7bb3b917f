// The emulated PC under the door's serial driver: the 8259 interrupt controller, the
// processor's interrupt flag, the vector table, and the 8250 UARTs with the devices behind
// them. This header is for the platform's backends, which wait on the lines and service them;
// the door reaches the machine through the port operations of platform/machine/pc_bus.h.
#pragma once

#include <cstdint>

#include "platform/line/serial_line.h"
#include "platform/pc/pc_io.h"

// A machine as it is at power-on: every UART untouched, the IRQs of the serial ports masked,
// interrupts enabled, every vector on a handler that only ends the interrupt. Devices still
// open are closed first. Lines are opened with opener when their UART is first touched.
void ResetMachine(LineOpener opener);

// The lines' part in a wait: fills entries (at most max) with what to poll, and may shorten the
// timeout; the count filled.
int AddSerialWaits(LineWait* entries, int max, int* timeoutMs);
// After a wait (or at any moment): bytes from the devices into the UARTs and out of them, the
// modem lines sampled, and the interrupts that result delivered. A poll point.
void ServiceSerialLines();
// Interrupts delivered since the machine was reset: a halt ends at the first one.
std::uint64_t DeliveredInterrupts();
// Whether an interrupt was delivered since the last halt ended (or the reset). What it brought
// (a byte in the receive ring, room in the transmit ring) may have come after the program
// looked for it and before it halted, so such a halt must not sleep. Each halt ends with
// EndHalt.
bool InterruptedSinceHalt();
void EndHalt();
// Whether a line in use has lost its far side for good (a hang-up).
bool SerialLineHungUp();
// The end of the program: what the UARTs sent is handed to the devices (for a short while at
// most), and every device is put back as it was found and closed. The UARTs keep their
// registers, with nothing behind them.
void CloseSerialLines();
