// The door program around the visit.
#include "door/game/door_program.h"

#include "door/game/door_main.h"
#include "door/startup/caller_line.h"
#include "door/startup/door_options.h"
#include "platform/line/handed_line.h"
#include "platform/seam/platform.h"
#include "platform/terminal/terminal_backend.h"

int RunDoorProgram(int argc, char** argv, void (*prepare)()) {
  // Read before anything is drawn: on standard input and output the caller is, not the sysop.
  // A mistake in them is told once the platform is in place.
  TakeDoorOptions(argc, argv);
  if (DoorOptions.Line != LineKind::Configured) ExpectHandedLine();
  InstallTerminalPlatform(OpenCallerLine, DoorOptions.Line == LineKind::StandardIo
                                              ? ConsolePlace::Nowhere
                                              : ConsolePlace::Terminal);
  if (prepare != nullptr) prepare();
  return RunProgram([&] { RunDoor(argc, argv); });
}
