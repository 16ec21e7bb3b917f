// The serial driver with no UART behind it yet: no port opens, so every operation behaves as
// with a closed port, and a remote caller meets the carrier-loss path at the first output.
#include "comm/com_port.h"

#include "platform/platform.h"

namespace {

ExitHandler SavedExitHandler = nullptr;  // the handler to chain to after ours

void ComExitHandler() {
  ComClose();
  SetExitHandler(SavedExitHandler);
}

}  // namespace

void ComOpen(std::uint16_t port, std::uint16_t& result) {
  // No UART answers at any address yet.
  result = port < 1 || port > 4 ? 1 : 2;
}

void ComClose() {}
void ComSetBaud(std::uint16_t) {}
void ComSetLine(std::uint8_t, std::uint8_t) {}
void ComPutChar(char) {}
void ComPutString(std::string_view) {}
char ComGetChar() {
  return 0;
}
bool ComRxEmpty() {
  return true;
}
bool ComTxFull() {
  return false;
}
bool ComCarrier() {
  return false;
}
void ComResetRx() {}
void ComResetTx() {}

void ComInstallExitHandler() {
  SavedExitHandler = GetExitHandler();
  SetExitHandler(ComExitHandler);
}
