// A fresh directory for a test that works with files: made on construction, entered as the
// current directory, and removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes a file below the directory, byte for byte.
  void WriteFile(const std::string& name, std::string_view content) const;
  // The lines joined with CR LF, each line ended, as the PC writes a text file.
  static std::string DosLines(std::initializer_list<std::string_view> lines);

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};
