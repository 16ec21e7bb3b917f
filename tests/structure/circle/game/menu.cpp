#include "game/menu.h"

#include "door/input.h"
