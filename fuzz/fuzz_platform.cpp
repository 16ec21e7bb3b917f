// The fuzz targets' fresh start and input file.
#include "fuzz/fuzz_platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "door/game/door_state_reset.h"
#include "door/startup/comm_values.h"
#include "platform/seam/quiet_backend.h"

void StartQuietDoor() {
  InstallQuietPlatform();
  ResetDoorState();
  NodeText = "1";
}

InputFile::InputFile() {
  descriptor_ = memfd_create("fuzz-input", 0);
  if (descriptor_ < 0) std::abort();
  path_ = "/proc/self/fd/" + std::to_string(descriptor_);
}

void InputFile::Write(std::string_view content) {
  if (ftruncate(descriptor_, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t written =
        pwrite(descriptor_, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (written <= 0) std::abort();
    done += static_cast<std::size_t>(written);
  }
}

namespace {

// The fuzzer's own directory, kept open to go back to, and the scratch directory.
int HomeDirectory = -1;
std::string ScratchPath;

void RemoveScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchPath, ignored);
}

}  // namespace

void EnterScratchDirectory() {
  if (ScratchPath.empty()) {
    char pattern[] = "/tmp/tolvex-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    ScratchPath = pattern;
    // The fuzzer ends by exit() when its time is up.
    std::atexit(RemoveScratchDirectory);
  }
  if (HomeDirectory < 0) HomeDirectory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (HomeDirectory < 0 || chdir(ScratchPath.c_str()) != 0) std::abort();
}

void LeaveScratchDirectory() {
  if (fchdir(HomeDirectory) != 0) std::abort();
}

void WriteFile(const std::string& name, std::string_view content) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) std::abort();
}
