// The caller's name as it may be shown, from CallerInfo.
#include "door/caller_name.h"

#include "door/door_values.h"
#include "platform/cp437.h"

std::string ShownCallerName() {
  return HarmlessText(CallerInfo.FirstName + " " + CallerInfo.LastName);
}
