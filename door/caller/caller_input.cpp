// Caller input: the one way a key reaches the door.
#include "door/caller/caller_input.h"

#include "door/caller/carrier_log.h"
#include "door/caller/chat.h"
#include "door/caller/line_keys.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "platform/pc/key_codes.h"
#include "platform/seam/platform.h"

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
  CheckCarrier();
  // The time limit is kept whatever the caller sends: a key that is always waiting must not
  // hold the end of the visit off.
  CheckTimeLeft();

  // Every pass keeps the time limit; the halt between passes stands where a PC would spin, so a
  // waiting door costs no processor time and still wakes for the next key.
  char lineKey = 0;
  bool fromLine = false;
  while (!KeyWaiting() && !(fromLine = TakeLineKey(lineKey))) {
    CheckTimeLeft();
    if (InactivityCount == InactivityLimit) DisconnectIdleCaller();
    Halt();
  }

  // When both wait, both are taken and the local key is the one kept.
  if (!fromLine) fromLine = TakeLineKey(lineKey);
  if (fromLine) LastKey = UpperCased(lineKey);
  if (KeyWaiting()) {
    LastKey = UpperCased(static_cast<char>(ReadKey()));
    if (LastKey[0] == static_cast<char>(ExtendedKeyPrefix))
      ScanCode = std::string(1, static_cast<char>(ReadKey()));
  }
  if (ScanCode == std::string(1, AltCSentinel)) ChatWithSysop();
}

void WaitForKey(std::string_view accepted) {
  do {
    GetCallerKey();
  } while (LastKey.empty() || LastKey[0] == static_cast<char>(ExtendedKeyPrefix) ||
           accepted.find(LastKey[0]) == std::string_view::npos);
}

void ResetCallerInput() {
  LastKey.clear();
  ScanCode.clear();
}
