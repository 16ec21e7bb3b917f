// The answers to --help and --version on Windows: written to standard output's handle.
#include <windows.h>

#include "platform/terminal/program_usage.h"

bool WriteAnswer(std::string_view text) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0)
      return false;
    text.remove_prefix(written);
  }
  return true;
}
