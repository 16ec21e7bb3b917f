// The scripted serial line of the simulated platform: the device behind a COM port, with the
// caller's bytes, the carrier and CTS changing at virtual moments, a device that takes only so
// much at a time or fails, and a record of what reached the far end and how the UART set the
// device up. Without AttachSimLine no device answers, as on a PC without the port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/line/serial_line.h"
#include "platform/text/screen_model.h"

// A device behind COM port 1..4, with carrier and CTS on.
void AttachSimLine(int port = 1);

// The caller's bytes arriving now, or after the clock has moved on by the milliseconds given
// (in script order, as keys are).
void SimLineSend(std::string_view bytes);
void SimLineSendAfter(std::int64_t milliseconds, std::string_view bytes);
// The modem's lines, now or later.
void SetSimCarrier(bool on, std::int64_t afterMs = 0);
void SetSimClearToSend(bool on, std::int64_t afterMs = 0);
// How many bytes the device takes at one offer (none: everything).
void SetSimLineIntake(std::optional<std::size_t> bytesPerOffer);
// The far end stops reading what the door sends: the device takes no more, until the far end
// reads the bytes given at a later moment (in script order).
void StopSimFarEndReading();
void SimFarEndReadsAfter(std::int64_t milliseconds, std::size_t bytes);
// The device fails (as a tty gives EIO) at the next read or write.
void FailSimLine();

// Everything the far end received, and the screen its ANSI terminal shows.
const std::string& SimLineOutput();
ScreenModel SimLineScreen();
// The offers of bytes that the device took something of: the writes of a tty.
int SimLineWriteCount();
// The formats the UART gave the device (divisor and line control), and its modem control
// lines (DTR, RTS) after each change, in order.
const std::vector<std::pair<unsigned, std::uint8_t>>& SimLineFormats();
const std::vector<std::pair<bool, bool>>& SimLineModemControl();
bool SimLineOpened();
bool SimLineClosed();

/*
** For the simulated platform.
*/
// Forgets the line (no device answers) and its record.
void ResetSimLine();
// The virtual clock, which the line reads to deliver what is due.
void SetSimLineClock(const std::int64_t* nowMs);
bool OpenSimLine(int port, Line& line);
// The moment of the next scripted change, if any.
std::optional<std::int64_t> NextSimLineEvent();
