// The standings tool: the sysop runs it in the door's directory to list, mend or start again
// the month's standings, and to write the bulletins now.
#include "platform/terminal/program_usage.h"
#include "standings_tool/standings_tool.h"
#include "standings_tool/tolvscore_usage.h"

int main(int argc, char** argv) {
  if (auto code = AnswerUsageRequest(argc, argv, "tolvscore", TolvscoreUsage)) return *code;
  return RunStandingsTool(argc, argv);
}
