// The answers to --help and --version, and the mistakes told before the platform is there, as a
// POSIX system takes them: written to standard output's or standard error's descriptor.
#include <unistd.h>

#include "platform/files/posix/file_calls.h"
#include "platform/terminal/program_usage.h"

bool WriteAnswer(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text);
}

bool WriteComplaint(std::string_view text) {
  return WriteAll(STDERR_FILENO, text);
}
