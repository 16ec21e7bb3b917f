// The caller's name as the screens and the log show it: the drop file's first and last name,
// made harmless (platform/text/cp437.h). The player file keeps the name's own bytes.
#pragma once

#include <string>

std::string ShownCallerName();
