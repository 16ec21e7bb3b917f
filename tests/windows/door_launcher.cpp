// A Windows BBS host as the tests play it under Wine: it listens on the loopback, takes one
// caller, writes the node's DOOR32.SYS with the caller's socket as an inheritable handle (comm
// type 2) and starts the door with handle inheritance, as a host does; then it waits for the
// door and ends with the door's exit code.
//
// door_launcher PORTFILE TEMPLATE DOOR32 DOOR [ARGUMENT...]
//   PORTFILE  where the port it listens on is written, once it listens (the test reads it)
//   TEMPLATE  the text of the DOOR32.SYS to write; "HANDLE" in it becomes the socket's handle
//   DOOR32    where the DOOR32.SYS goes
//   DOOR      the door's program, started in the working directory with the arguments;
//             "HANDLE" in an argument becomes the handle too (--socket HANDLE)
#include <winsock2.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Replaced(std::string text, const std::string& handle) {
  for (std::size_t at = text.find("HANDLE"); at != std::string::npos;
       at = text.find("HANDLE", at + handle.size()))
    text.replace(at, 6, handle);
  return text;
}

// A command line whose arguments Windows splits back as they were given.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  for (char character : argument) {
    if (character == '"') quoted += '\\';
    quoted += character;
  }
  return quoted + "\"";
}

int Fail(const char* what) {
  std::fprintf(stderr, "door_launcher: %s failed (%lu)\n", what, GetLastError());
  return 120;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: door_launcher PORTFILE TEMPLATE DOOR32 DOOR [ARGUMENT...]\n");
    return 2;
  }
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return Fail("WSAStartup");
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return Fail("listen");
  {
    std::ofstream portFile(argv[1] + std::string(".new"));
    portFile << ntohs(address.sin_port) << "\n";
  }
  MoveFileExA((argv[1] + std::string(".new")).c_str(), argv[1], MOVEFILE_REPLACE_EXISTING);

  SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) return Fail("accept");
  closesocket(listener);
  HANDLE inherited = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(caller), GetCurrentProcess(),
                       &inherited, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return Fail("DuplicateHandle");
  const std::string handle = std::to_string(reinterpret_cast<std::uintptr_t>(inherited));

  std::ifstream door32In(argv[2], std::ios::binary);
  std::stringstream door32;
  door32 << door32In.rdbuf();
  door32In.close();
  std::ofstream(argv[3], std::ios::binary) << Replaced(door32.str(), handle);

  std::string command = Quoted(argv[4]);
  for (int at = 5; at < argc; ++at) command += " " + Quoted(Replaced(argv[at], handle));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION door{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &door))
    return Fail("CreateProcess");
  CloseHandle(door.hThread);
  WaitForSingleObject(door.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(door.hProcess, &code);
  std::printf("door ended %lu\n", code);
  // The host's copies go with it, so that the caller sees the line close.
  CloseHandle(inherited);
  closesocket(caller);
  return static_cast<int>(code);
}
