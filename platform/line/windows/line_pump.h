// A device that Windows reads and writes only by blocking calls (a socket the host handed over,
// a pipe, a console), made into a line that never blocks: a reader thread keeps a bounded
// buffer of the device's bytes and a writer thread empties a bounded buffer into it, and each
// side shows what it has through an event that the platform's wait watches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/line/serial_line.h"

// One blocking call on the device: how many bytes it moved, 0 at the end of the stream, or -1
// when the device failed.
using PumpCall = std::function<std::ptrdiff_t(std::uint8_t* bytes, std::size_t size)>;
using PumpWriteCall = std::function<std::ptrdiff_t(const std::uint8_t* bytes, std::size_t size)>;

class LinePump;

// Starts the threads over the calls; the pump lives while the line or a thread still needs it.
std::shared_ptr<LinePump> StartLinePump(PumpCall read, PumpWriteCall write);

// Bytes read so far, at most size of them; LineGone once the device has ended and all its
// bytes were taken.
std::ptrdiff_t PumpReceive(LinePump& pump, std::uint8_t* buffer, std::size_t size);
// Takes what the output buffer has room for; LineGone once the device failed.
std::ptrdiff_t PumpTransmit(LinePump& pump, const std::uint8_t* bytes, std::size_t size);
// Whether the device is still there, and whether the output buffer has room.
bool PumpAlive(LinePump& pump);
bool PumpHasRoom(LinePump& pump);
// The events to watch: bytes to read (or the device gone) when wantInput, else only the device
// gone; room to write when wantOutput.
int PumpAddWaits(LinePump& pump, LineWait* entries, int max, bool wantInput, bool wantOutput);
// The device is taken to be gone (the host said so).
void PumpHangUp(LinePump& pump);
// Lets the writer hand over what it holds, for a short while at most, and stops the threads'
// work; the device itself is not closed, since the host owns it.
void StopLinePump(LinePump& pump);
