// The carrier-loss log. Until the log file is written here, a lost carrier simply ends the
// visit the designed way.
#include "door/carrier_log.h"

#include "platform/platform.h"

void LogCarrierLoss() {
  EndSession();
}
