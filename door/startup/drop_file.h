// The drop-file reader: the caller's name, speed, minutes and ANSI setting from the file that
// the BBS wrote, in any of eight layouts, and the caller's connection where the file names one.
// CallerInfo and DropFileConnection are in door/caller/door_values.h.
#pragma once

#include <string>

#include "door/caller/door_values.h"

void ReadDropFile();
// The drop file's content into CallerInfo, read by the layout of the node's BBS type (nothing
// without a type 1 to 8).
void TakeDropFileText(const std::string& content);
// The words that a refusal logs for a drop file: its path as the door resolved it, and the
// cause.
std::string DropFileCause(const std::string& cause);
// Whether the drop file gave the caller a name. A file that the BBS is still writing, or that a
// full disk cut short, gives none.
bool CallerNamed();
// A drop file that cannot be read or gives no caller: the report on the local screen, then the
// node's refusal (door/startup/node_refusal), which tells a caller on a handed-over line and logs
// the cause.
[[noreturn]] void ReportBadDropFile(const std::string& cause);
// CallerInfo and DropFileConnection as before any drop file was read.
void ResetDropFile();
