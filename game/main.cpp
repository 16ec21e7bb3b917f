// The door program: the BBS starts it with the node number as its first argument, and the
// options that say where the caller is.
#include "game/door_program.h"

int main(int argc, char** argv) {
  return RunDoorProgram(argc, argv);
}
