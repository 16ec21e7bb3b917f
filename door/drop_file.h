// The drop-file reader: the caller's name, speed, minutes and ANSI setting from the file that
// the BBS wrote, in any of eight layouts, and the caller's connection where the file names one.
// CallerInfo and DropFileConnection are in door/door_values.h.
#pragma once

#include "door/door_values.h"

void ReadDropFile();
// CallerInfo and DropFileConnection as before any drop file was read.
void ResetDropFile();
