// The door program: the BBS starts it with the node number as its only argument.
#include "game/door_main.h"
#include "platform/platform.h"
#include "platform/terminal_backend.h"

int main(int argc, char** argv) {
  InstallTerminalPlatform();
  return RunProgram([&] { RunDoor(argc, argv); });
}
