// The set-up program: the sysop runs it without arguments in the door's directory, once for
// every node.
#include "config_tool/config_form.h"
#include "config_tool/tolvset_usage.h"
#include "platform/platform.h"
#include "platform/program_usage.h"
#include "platform/terminal_backend.h"

int main(int argc, char** argv) {
  if (auto code = AnswerUsageRequest(argc, argv, "tolvset", TolvsetUsage)) return *code;
  InstallTerminalPlatform();
  return RunProgram(RunConfigForm);
}
