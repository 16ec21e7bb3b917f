#pragma once
#include "game/menu.h"
