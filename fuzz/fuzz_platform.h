// What the fuzz targets share: the quiet platform with the door's start-up values put back
// before each input, and a file that holds the input for readers that open a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Installs the quiet platform and resets the values that the door's start-up fills. After
// this the door's procedures run as at a fresh start.
void StartQuietDoor();

// A file in memory, rewritten with each input; Path() opens it.
class InputFile {
 public:
  InputFile();
  void Write(std::string_view content);
  const std::string& Path() const { return path_; }

 private:
  int descriptor_ = -1;
  std::string path_;
};

// Readers that open files by name read them in a directory of the fuzz's own, made at the first
// entry; leaving goes back to the fuzzer's directory, which names its corpus by relative paths.
void EnterScratchDirectory();
void LeaveScratchDirectory();
// Writes a file in the current directory, byte for byte.
void WriteFile(const std::string& name, std::string_view content);

// Stops the fuzzer with a crash report when a property does not hold.
inline void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// The fuzz input as text.
inline std::string_view InputText(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}
