// The standings tool's output on a POSIX system: descriptors 1 and 2, the second duplicated
// before the platform points it elsewhere.
#include "standings_tool/tool_output.h"

#include <unistd.h>

#include "platform/files/posix/file_calls.h"

namespace {

int ErrorDescriptor = STDERR_FILENO;  // standard error as the tool found it

}  // namespace

void KeepToolStandardError() {
  ErrorDescriptor = dup(STDERR_FILENO);
}

bool WriteToolAnswer(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text);
}

void WriteToolComplaint(std::string_view text) {
  WriteAll(ErrorDescriptor, text);
}
