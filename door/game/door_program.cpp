// The door program around the visit.
#include "door/game/door_program.h"

#include <optional>
#include <string>
#include <string_view>

#include "door/game/door_main.h"
#include "door/game/door_usage.h"
#include "door/game/node_check.h"
#include "door/startup/caller_line.h"
#include "door/startup/door_options.h"
#include "platform/files/files.h"
#include "platform/line/handed_line.h"
#include "platform/seam/platform.h"
#include "platform/terminal/program_usage.h"
#include "platform/terminal/terminal_backend.h"

int RunDoorProgram(int argc, char** argv, void (*prepare)()) {
  // The first thing a sysop types after installing: the usage, with the terminal and the
  // directory left as they are. Standard error is not the door's to write when the caller is on
  // standard input and output.
  // "tolvex --check" asks about a node without naming it.
  if (!NodeNumberGiven(argc, argv) || std::string_view(argv[1]) == "--check") {
    if (!OptionNamed(argc, argv, "--stdio")) WriteComplaint(DoorUsage);
    return BadOptionExitCode;
  }
  // The sysop's question about the node is answered in plain lines, with nothing drawn.
  if (OptionNamed(argc, argv, "--check")) {
    const NodeCheckReport report = CheckNode(argc, argv);
    WriteAnswer(report.Text);
    return report.Code;
  }
  // Read before anything is drawn: on standard input and output the caller is, not the sysop.
  // A mistake in them is told once the platform is in place, unless standard output is a file
  // or a pipe (a host's log), which gets the message as a plain line; the node number, which
  // comes first, is told first.
  const std::optional<std::string>& mistake = TakeDoorOptions(argc, argv);
  const bool callerOnStandardOutput =
      DoorOptions.Line == LineKind::StandardIo || (mistake && OptionNamed(argc, argv, "--stdio"));
  if (mistake && !callerOnStandardOutput && !StandardOutputIsTerminal() &&
      NodeNumberValid(argv[1])) {
    WriteAnswer(*mistake + "\n");
    return BadOptionExitCode;
  }
  if (DoorOptions.Line != LineKind::Configured) ExpectHandedLine();
  // With --stdio anywhere, standard output is the caller's, even when an option before it is a
  // mistake: the sysop's screen is not drawn there.
  InstallTerminalPlatform(OpenCallerLine,
                          callerOnStandardOutput ? ConsolePlace::Nowhere : ConsolePlace::Terminal);
  if (prepare != nullptr) prepare();
  return RunProgram([&] { RunDoor(argc, argv); });
}
