// The node configuration reader and the start-up on it, under any file: the input is the
// configuration file, then (after the first NUL) the drop file it may name. Line 3's path
// names the drop file in the fuzz's own directory, or nothing there; ports COM1 to COM4 are
// plain files there, so that no real device is ever opened. Whatever the files hold, the
// start-up either goes on, with every field within its width (a path no longer than its line),
// or refuses the node by design (NodeCannotStartCode).
#include <cstddef>
#include <cstdint>

#include "door/serial/com_port.h"
#include "door/startup/drop_file.h"
#include "door/startup/node_config.h"
#include "door/startup/node_refusal.h"
#include "fuzz/fuzz_platform.h"
#include "platform/seam/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  // The ports are plain files here, so that no real device is ever opened.
  for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) WriteFile(port, "");
  std::string_view input = InputText(data, size);
  std::size_t split = input.find('\0');
  WriteFile("tolvex1.cfg", input.substr(0, split));
  WriteFile("drop.fil", split == std::string_view::npos ? "" : input.substr(split + 1));

  StartQuietDoor();
  const std::size_t fileSize = split == std::string_view::npos ? input.size() : split;
  int code = RunProgram([fileSize] {
    ComInstallExitHandler();
    LoadNodeConfig();
    Require(NodeConfig.PortName.size() <= 4);
    Require(NodeConfig.LockedRate.size() <= 5);
    Require(NodeConfig.BbsType.size() == 1);
    Require(NodeConfig.DropFilePath.size() <= fileSize);
    Require(NodeConfig.AnsiBulletinPath.size() <= fileSize);
    Require(NodeConfig.AsciiBulletinPath.size() <= fileSize);
  });
  Require(code == 0 || code == NodeCannotStartCode);
  LeaveScratchDirectory();
  return 0;
}
