// The node's files for a caller's visit.
#include "tests/support/caller_node.h"

#include "tests/support/scratch_dir.h"

void WriteCallerNode(const ScratchDir& directory, const DropFileCaller& caller) {
  directory.WriteFile("tolvex1.cfg", ScratchDir::DosLines({"COM1", "NO", "1 dorinfo1.def",
                                                           "DaDave.ans", "DaDave.asc"}));
  directory.WriteFile("dorinfo1.def",
                      ScratchDir::DosLines({"TEST BBS", "SAM", "SYSOP", caller.Port, caller.Speed,
                                            "0", caller.FirstName, "DOE", "SPRINGFIELD", "1", "100",
                                            std::to_string(caller.Minutes)}));
}
