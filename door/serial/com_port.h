// The serial driver: one port of an 8250/16450 UART at a time, driven through its I/O ports
// and its hardware interrupt, with a 128-byte receive ring, a 16-byte transmit ring and CTS
// flow control. However the program ends, the port's interrupt settings, modem control lines
// and interrupt vector are given back as they were found.
#pragma once

#include <cstdint>
#include <string_view>

// Result: 0 opened, 1 port number not 1 to 4, 2 no UART answers, 3 a port is already open.
void ComOpen(std::uint16_t port, std::uint16_t& result);
void ComClose();
// Rates above 115200, the UART's clock, are set as 115200.
void ComSetBaud(std::uint32_t rate);
// Kind 0: 8 bits no parity; 1 to 4: 7 bits with even, odd, space or mark parity.
void ComSetLine(std::uint8_t kind, std::uint8_t stopBits);
void ComPutChar(char character);
void ComPutString(std::string_view text);
// The oldest received character; character 0 when none waits or no port is open.
char ComGetChar();
bool ComRxEmpty();
bool ComTxFull();
bool ComCarrier();
void ComResetRx();
void ComResetTx();
// Saves the exit handler it finds and installs its own, which closes the port.
void ComInstallExitHandler();

// How long ComPutChar waits for a full transmit ring to send a ring's worth while the carrier
// is there. A modem that holds CTS off longer, or a caller who reads less, is taken to have
// stalled: until sending resumes, what the door sends is dropped, and the time limit, the
// inactivity limit or the carrier's loss end the visit as they would anyway.
inline constexpr int ComStallSeconds = 60;
// A key at the sysop's console ends that wait sooner, as a stall, once the ring has not sent a
// ring's worth for this long: the sysop's keys (Alt-C among them) go on being read while a caller
// who does not read holds the line up.
inline constexpr int ComKeyPatienceSeconds = 2;
