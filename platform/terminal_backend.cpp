// PLACEHOLDER
#include "platform/terminal_backend.h"
void InstallTerminalPlatform() {}
