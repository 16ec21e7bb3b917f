#include "door/input.h"

#include "platform/platform.h"
