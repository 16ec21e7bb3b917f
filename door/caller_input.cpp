// Caller input: the one way a key reaches the door.
#include "door/caller_input.h"

#include "comm/com_port.h"
#include "door/carrier_log.h"
#include "door/drop_file.h"
#include "door/terminal_output.h"
#include "door/time_limit.h"
#include "platform/platform.h"

std::string LastKey;
std::string ScanCode;
std::int16_t InactivityCount = 0;

namespace {

std::string UpperCased(char key) {
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  return std::string(1, key);
}

[[noreturn]] void DisconnectIdleCaller() {
  SetColorAt(4, 7, 8, 46);
  SendText("Disconnected due to Inactivity");
  Delay(3000);
  SendText(EscPrefix + "0;37;40m" + EscPrefix + "2J");
  EndSession();
}

}  // namespace

void GetCallerKey() {
  InactivityCount = 0;
  if (!LocalMode && !ComCarrier()) LogCarrierLoss();

  // Every pass keeps the time limit; the halt between passes stands where a PC would spin, so a
  // waiting door costs no processor time and still wakes for the next key.
  while (!KeyWaiting() && ComRxEmpty()) {
    CheckTimeLeft();
    if (InactivityCount == InactivityLimit) DisconnectIdleCaller();
    Halt();
  }

  // A character 0 from the line is returned as it is: only the local keyboard sends scan codes.
  if (!ComRxEmpty()) LastKey = UpperCased(ComGetChar());
  if (KeyWaiting()) {
    LastKey = UpperCased(static_cast<char>(ReadKey()));
    if (LastKey[0] == '\0') ScanCode = std::string(1, static_cast<char>(ReadKey()));
  }
}
