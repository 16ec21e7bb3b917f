// The set-up program: the sysop runs it without arguments in the door's directory, once for
// every node.
#include "config_tool/config_form.h"
#include "platform/platform.h"
#include "platform/terminal_backend.h"

int main() {
  InstallTerminalPlatform();
  return RunProgram(RunConfigForm);
}
