// Layers between the emulated UART and the device behind it: telnet on the line, and UTF-8 in
// place of code page 437. Each wraps a line in a new one that transforms the bytes on their way
// and hands them to the line below; answers to the far side's telnet negotiations, and bytes
// the line below did not take yet, wait in the layer and go out first.
#pragma once

#include "platform/line/serial_line.h"

// Wraps the line in telnet: the offer of character mode goes out first, 0xFF is doubled on the
// way out, and what the far side sends is filtered (platform/line/telnet_filter.h). Closing the
// line turns binary mode off again before the line below is closed.
void AddTelnetLayer(Line& line);
// Wraps the line in UTF-8: the UART's code page 437 goes out as UTF-8, and UTF-8 keys come in
// as code page 437 (platform/text/utf8.h).
void AddUtf8Layer(Line& line);
