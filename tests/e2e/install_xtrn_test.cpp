// Synchronet's installer file as the installer reads it: the header and the program's section
// within the documented keys and lengths, and the program's command line, expanded as
// Synchronet expands it, starting the door from the file's own folder on a host's pty.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/support/host_session.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string Door = TOLVEX_BINARY;
const std::filesystem::path InstallerFile =
    std::filesystem::path(TOLVEX_SOURCE_DIR) / "xtrn" / "install-xtrn.ini";

// An .ini file as Synchronet reads it: keys before the first section in the root (""), ';'
// lines as comments, blanks around '=' and the value ignored.
using IniFile = std::map<std::string, std::map<std::string, std::string>>;

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

IniFile ReadIni(const std::string& text) {
  IniFile ini;
  std::string section;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trimmed(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      ini[section];
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    ini[section][Trimmed(line.substr(0, equals))] = Trimmed(line.substr(equals + 1));
  }
  return ini;
}

IniFile Installer() {
  std::optional<std::string> text = ReadWholeFile(InstallerFile.string());
  EXPECT_TRUE(text) << InstallerFile;
  return ReadIni(text.value_or(""));
}

// The program sections, by their internal code.
std::map<std::string, std::map<std::string, std::string>> Programs(const IniFile& ini) {
  std::map<std::string, std::map<std::string, std::string>> programs;
  for (const auto& [section, keys] : ini) {
    if (section.starts_with("prog:")) programs[section.substr(5)] = keys;
  }
  return programs;
}

// A value made of flags joined by '|', as the installer evaluates settings and type.
std::vector<std::string> Flags(const std::string& value) {
  std::vector<std::string> flags;
  std::istringstream parts(value);
  std::string flag;
  while (std::getline(parts, flag, '|')) flags.push_back(Trimmed(flag));
  return flags;
}

TEST(SynchronetInstaller, HoldsTheDocumentedKeysWithinTheirLengths) {
  const IniFile ini = Installer();
  ASSERT_TRUE(ini.contains(""));
  const auto& root = ini.at("");
  for (const char* key : {"Name", "Desc", "By", "Cats", "Subs"}) {
    ASSERT_TRUE(root.contains(key)) << key;
    EXPECT_FALSE(root.at(key).empty()) << key;
    EXPECT_LE(root.at(key).size(), 79u) << key;
  }
  const auto programs = Programs(ini);
  ASSERT_EQ(programs.size(), 1u);
  const auto& [code, program] = *programs.begin();
  EXPECT_LE(code.size(), 8u);
  EXPECT_TRUE(std::regex_match(code, std::regex("[A-Z0-9_]+"))) << code;
  ASSERT_TRUE(program.contains("name") && program.contains("cmd"));
  EXPECT_LE(program.at("name").size(), 40u);
  // Synchronet cuts a command line at 100 characters.
  EXPECT_LE(program.at("cmd").size(), 100u);
  EXPECT_EQ(program.at("type"), "XTRN_DOOR32");
  // The flags are Synchronet's own names, so that the installer's evaluation finds them.
  const std::vector<std::string> settings = Flags(program.at("settings"));
  for (const std::string& flag : settings) {
    EXPECT_TRUE(flag == "XTRN_NATIVE" || flag == "XTRN_IO_INTS" || flag == "XTRN_MULTIUSER")
        << flag;
  }
  EXPECT_NE(std::find(settings.begin(), settings.end(), "XTRN_NATIVE"), settings.end());
  EXPECT_NE(std::find(settings.begin(), settings.end(), "XTRN_IO_INTS"), settings.end());
  // The start-up directory is left to the installer: the file's own folder.
  EXPECT_FALSE(program.contains("startup_dir"));
  ASSERT_TRUE(program.contains("note"));
  EXPECT_NE(program.at("note").find("tolvset"), std::string::npos);
}

// Synchronet's expansion of the specifiers the command line uses: %# the node, %f the drop
// file, %. the executable suffix (none on Linux).
std::vector<std::string> ExpandedCommand(const std::string& command, int node,
                                         const std::string& dropFile) {
  std::string line;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] != '%' || i + 1 == command.size()) {
      line += command[i];
      continue;
    }
    const char specifier = command[++i];
    if (specifier == '#')
      line += std::to_string(node);
    else if (specifier == 'f')
      line += dropFile;
    else if (specifier != '.')
      ADD_FAILURE() << "a specifier the test does not know: %" << specifier;
  }
  std::vector<std::string> words;
  std::istringstream parts(line);
  std::string word;
  while (parts >> word) words.push_back(word);
  return words;
}

TEST(SynchronetInstaller, ItsCommandLineStartsTheDoorFromTheFilesFolder) {
  const auto programs = Programs(Installer());
  ASSERT_EQ(programs.size(), 1u);
  // The folder the archive unpacks to: the door beside the installer file, and the node's
  // configuration as the installer's note asks for it.
  ScratchDir folder;
  std::filesystem::create_symlink(Door, folder.Path() / "tolvex");
  folder.WriteFile("tolvex3.cfg", ScratchDir::DosLines(
                                      {"COM1", "NO", "8 door32.sys", "DaDave.ans", "DaDave.asc"}));
  // A standard-I/O door's DOOR32.SYS from Synchronet, in the node's own directory.
  std::filesystem::create_directory(folder.Path() / "node3");
  folder.WriteFile("node3/DOOR32.SYS",
                   "0\n-1\n38400\nTest BBS\n7\nJane Doe\nJANE DOE\n50\n60\n1\n3\n");
  std::vector<std::string> command = ExpandedCommand(
      programs.begin()->second.at("cmd"), 3, (folder.Path() / "node3" / "DOOR32.SYS").string());
  ASSERT_FALSE(command.empty());
  const std::string program = command.front();
  command.erase(command.begin());

  const CookedPtyDoor door = LaunchOnCookedPty(program, command, folder.Path());
  const pid_t pid = door.Pid;
  CallerEnd caller(door.Master);
  const bool menu = caller.WaitForText("(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit");
  if (menu) {
    caller.Send("q");
    caller.WaitForText("Would you like to see the High Scores? [Y/N]");
    caller.Send("n");
  }
  std::optional<ProgramEnd> end = WaitForProcess(pid);
  if (!end) {
    kill(pid, SIGKILL);
    WaitForProcess(pid);
  }
  close(door.Slave);
  ASSERT_TRUE(menu) << caller.Dump();
  // The caller's game, not the sysop's console: no request for the console window's size.
  EXPECT_EQ(caller.Received().find("\x1b[8;"), std::string::npos);
  ASSERT_TRUE(end) << "the door did not end";
  EXPECT_TRUE(end->Exited && end->Code == 0);
  // The node's bulletins went to the door's folder, where the start-up directory puts them.
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "DaDave.ans"));
}

}  // namespace
