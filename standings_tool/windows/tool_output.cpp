// The standings tool's output on Windows: the standard output handle, and the standard error
// handle as the tool found it, before the platform points it at NUL.
#include "standings_tool/tool_output.h"

#include <windows.h>

#include "platform/files/windows/file_handles.h"

namespace {

HANDLE ErrorHandle = INVALID_HANDLE_VALUE;  // standard error as the tool found it

}  // namespace

void KeepToolStandardError() {
  ErrorHandle = GetStdHandle(STD_ERROR_HANDLE);
}

bool WriteToolAnswer(std::string_view text) {
  return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

void WriteToolComplaint(std::string_view text) {
  WriteAll(ErrorHandle, text);
}
