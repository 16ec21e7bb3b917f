// The PC's bus as the door's serial driver drives it: port input and output, the processor's
// interrupt flag and the interrupt vectors. The emulated machine (platform/machine.cpp) carries
// them out; the backends that run the machine reach it through platform/machine.h.
#pragma once

#include <cstdint>

/*
** Port input and output reach the emulated 8250 UARTs at COM1 to COM4 and the 8259 interrupt
** controller at 20h and 21h. An interrupt is delivered at the poll points (every port access,
** EnableInterrupts, and the waits), to the handler in the vector of its IRQ, while the
** interrupt flag is set; the handler runs with it clear.
*/
using InterruptHandler = void (*)();
std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);
// The processor's CLI and STI. They do not nest; a pending interrupt fires at the STI.
void DisableInterrupts();
void EnableInterrupts();
InterruptHandler GetInterruptVector(std::uint8_t number);
void SetInterruptVector(std::uint8_t number, InterruptHandler handler);
