// The set-up program: the sysop runs it without arguments in the door's directory, once for
// every node.
#include "config_tool/config_form.h"
#include "config_tool/tolvset_usage.h"
#include "platform/seam/platform.h"
#include "platform/terminal/program_usage.h"
#include "platform/terminal/terminal_backend.h"

int main(int argc, char** argv) {
  if (auto code = AnswerUsageRequest(argc, argv, "tolvset", TolvsetUsage)) return *code;
  InstallTerminalPlatform();
  return RunProgram(RunConfigForm);
}
