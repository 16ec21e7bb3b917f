// The caller's name as it may be shown, from CallerInfo.
#include "door/caller/caller_name.h"

#include "door/caller/door_values.h"
#include "platform/text/cp437.h"

std::string ShownCallerName() {
  return HarmlessText(CallerInfo.FirstName + " " + CallerInfo.LastName);
}
