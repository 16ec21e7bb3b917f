// The door's check of a node, tolvex N --check: what the door would read and do for a visit on
// this command line, as plain lines for the sysop, without drawing or writing anything.
#pragma once

#include <string>

struct NodeCheckReport {
  std::string Text;  // the lines, each ended by LF, in UTF-8
  int Code = 0;      // 0 when a visit could start, else the exit code the visit would end with
};

// Checks the node that the command line names, in the current directory: the configuration and
// the drop file (each path as resolved), the caller, the time, the rate, the BBS type, where the
// caller would be, the bulletins, whether the door's folder and every shared file can be
// written, and whether the standings' lock is free.
NodeCheckReport CheckNode(int argc, const char* const* argv);
