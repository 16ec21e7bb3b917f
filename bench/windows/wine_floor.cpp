// The floor of the benchmarks under Wine: the least a Windows program started the way the door
// is (by the test host, with the caller's socket inherited and named on its command line) can do
// for each figure, so that the door's figures are read beside Wine's own cost.
//   wine_floor first-byte HANDLE  writes one byte, then waits for the caller to hang up
//   wine_floor echo HANDLE        sends back every byte it receives
//   wine_floor idle HANDLE        waits for the caller to hang up
// The handle is used through the file calls, as the door uses it where Winsock refuses it.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  HANDLE caller = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::atoll(argv[2])));
  char buffer[4096];
  DWORD count = 0;
  if (std::strcmp(argv[1], "first-byte") == 0 && !WriteFile(caller, "x", 1, &count, nullptr))
    return 1;
  bool echo = std::strcmp(argv[1], "echo") == 0;
  while (ReadFile(caller, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    DWORD written = 0;
    if (echo && !WriteFile(caller, buffer, count, &written, nullptr)) return 1;
  }
  return 0;
}
