// The serial driver's operations. Until the UART is emulated no port ever opens, and every
// operation behaves as the driver does with no port open.
#pragma once

#include <cstdint>
#include <string_view>

// Result: 0 opened, 1 port number not 1 to 4, 2 no UART answers, 3 a port is already open.
void ComOpen(std::uint16_t port, std::uint16_t& result);
void ComClose();
void ComSetBaud(std::uint16_t rate);
void ComSetLine(std::uint8_t kind, std::uint8_t stopBits);
void ComPutChar(char character);
void ComPutString(std::string_view text);
char ComGetChar();
bool ComRxEmpty();
bool ComTxFull();
bool ComCarrier();
void ComResetRx();
void ComResetTx();
// Saves the exit handler it finds and installs its own, which closes the port.
void ComInstallExitHandler();
