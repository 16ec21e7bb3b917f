// The node's shared values (door/startup/comm_values.h) at their program-start values. They are
// defined apart from the modules that set them, so that reading one ties a module to no other.
#include "door/startup/comm_values.h"

DoorOptionFields DoorOptions;

NodeConfigFields NodeConfig;
std::string NodeText;
