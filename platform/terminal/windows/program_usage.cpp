// The answers to --help and --version, and the mistakes told before the platform is there, on
// Windows: written to standard output's or standard error's handle.
#include <windows.h>

#include "platform/files/windows/file_handles.h"
#include "platform/terminal/program_usage.h"

bool WriteAnswer(std::string_view text) {
  return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

bool WriteComplaint(std::string_view text) {
  return WriteAll(GetStdHandle(STD_ERROR_HANDLE), text);
}
