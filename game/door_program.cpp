// The door program around the visit.
#include "game/door_program.h"

#include "comm/caller_line.h"
#include "comm/door_options.h"
#include "game/door_main.h"
#include "platform/handed_line.h"
#include "platform/platform.h"
#include "platform/terminal_backend.h"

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
