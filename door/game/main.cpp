// The door program: the BBS starts it with the node number as its first argument, and the
// options that say where the caller is.
#include "door/game/door_program.h"
#include "door/game/door_usage.h"
#include "platform/terminal/program_usage.h"

int main(int argc, char** argv) {
  if (auto code = AnswerUsageRequest(argc, argv, "tolvex", DoorUsage)) return *code;
  return RunDoorProgram(argc, argv);
}
