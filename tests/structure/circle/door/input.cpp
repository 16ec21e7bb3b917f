#include "door/input.h"

#include "platform/seam/platform.h"
