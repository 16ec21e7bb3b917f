// Node 1 as a board leaves it for a caller's visit: the node's configuration (COM1, a DORINFO1.DEF
// drop file, the usual bulletins) and the drop file the board writes for the caller.
#pragma once

#include <string>

class ScratchDir;

// What the board's drop file says of the caller: the port (COM0 at the local console), the
// speed text, the first name (the last is DOE) and the minutes left.
struct DropFileCaller {
  std::string Port = "COM0";
  std::string Speed = "0 BAUD,N,8,1";
  std::string FirstName = "JANE";
  int Minutes = 60;
};

void WriteCallerNode(const ScratchDir& directory, const DropFileCaller& caller = {});
