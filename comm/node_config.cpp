// PLACEHOLDER
#include "comm/node_config.h"
NodeConfigFields NodeConfig;
std::string NodeText;
void LoadNodeConfig() {}
