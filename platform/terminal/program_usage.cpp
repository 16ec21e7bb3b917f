// The answers to --help and --version, written straight to standard output: the platform is
// not installed yet when they are asked for.
#include "platform/terminal/program_usage.h"

#include <string>

#include "program_version.h"

std::optional<int> AnswerUsageRequest(int argc, const char* const* argv, std::string_view program,
                                      std::string_view usage) {
  // Looked for among all the arguments, so that "tolvex 1 --help" is a question too and never
  // a visit.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return WriteAnswer(usage) ? 0 : 1;
    if (argument == "--version") {
      const std::string text =
          std::string(program) + " " + ProgramVersionText + "\n" + ProgramCopyrightText;
      return WriteAnswer(text) ? 0 : 1;
    }
  }
  return std::nullopt;
}
