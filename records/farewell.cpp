// The farewell screen. Until it is drawn here, the visit ends without it.
#include "records/farewell.h"

void ShowFarewell() {}
