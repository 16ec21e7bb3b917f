// The node's check, tolvex N --check, in a scratch directory: the lines it reports for a good
// node and for every refusal the door knows, the exit code a visit would end with (the door's
// own, for the refusals at start-up), and that it changes nothing in the directory.
#include "door/game/node_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/game/door_main.h"
#include "door/startup/node_refusal.h"
#include "platform/files/files.h"
#include "tests/support/lock_holder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_platform.h"

namespace {

// Everything in the directory with its content, so that a check can be seen to leave it alone.
std::vector<std::string> DirectoryState(const std::filesystem::path& directory) {
  std::vector<std::string> state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    // A directory, or anything else that can't be read, goes in under its path with a placeholder,
    // so a check that made or removed an empty folder would still change the result.
    state.push_back(entry.path().string() + "=" +
                    ReadWholeFile(entry.path().string()).value_or("(not a file)"));
  }
  // The iterator gives entries in no fixed order, so two listings of the same directory compare
  // equal only once they are sorted.
  std::sort(state.begin(), state.end());
  return state;
}

// The pointers lead into the strings' own buffers, so the arguments must outlive the result and
// must not grow or be changed while it is in use. The closing null follows the convention for main
// and is not counted: callers pass the size of arguments, not of this vector.
std::vector<char*> ArgumentVector(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

struct CheckCase {
  const char* Name;
  std::function<void(const ScratchDir&)> Prepare;
  std::vector<std::string> Arguments;  // after the program's name
  int Code;
  // Other lines may stand between these, so a case names just those it is about.
  std::vector<std::string> Lines;  // each a whole line of the report, in this order
  bool StartUpRefusal = false;     // the door itself ends so, before the visit
};

// COM0 is what makes the caller local, the 1 near the end answers the ANSI question with yes, and
// the 45 is the time allowed in minutes.
const std::string LocalDorinfo =
    ScratchDir::DosLines({"TEST BBS", "SYSOP", "", "COM0", "0 BAUD,N,8,1", " 0", "JANE", "DOE",
                          "SPRINGFIELD", "1", "100", "45"});

void WriteConfig(const ScratchDir& dir, const std::string& line3,
                 const std::string& bulletin = "DaDave.ans") {
  dir.WriteFile("tolvex1.cfg", ScratchDir::DosLines({"COM2", "NO", line3, bulletin, "DaDave.asc"}));
}

// The configuration names the drop file in small letters with backslashes, while the file on disk
// is in capitals. The check has to bridge both, and reports the name as it stands on disk.
void GoodLocalNode(const ScratchDir& dir) {
  WriteConfig(dir, "1 bbs\\node1\\dorinfo1.def");
  dir.WriteFile("bbs/node1/DORINFO1.DEF", LocalDorinfo);
}

class NodeCheckTest : public testing::Test {
 protected:
  void SetUp() override { StartSimulation(); }

  NodeCheckReport Check(std::vector<std::string> arguments) {
    // The program's name takes place 0, as in a real command line. It must go in before the
    // pointers are taken, because an insertion can move the strings.
    arguments.insert(arguments.begin(), "tolvex");
    std::vector<char*> argv = ArgumentVector(arguments);
    return CheckNode(static_cast<int>(arguments.size()), argv.data());
  }

  ScratchDir dir_;
};

TEST_F(NodeCheckTest, ReportsWhatTheNodeWouldDoAndChangesNothing) {
  // The lines name the door's folder as this; each case runs in a folder of its own.
  const std::string here = "<folder>";
  const CheckCase cases[] = {
      {"a good node at the local console",
       GoodLocalNode,
       {"1"},
       0,
       {"Node: 1", "Door's folder: " + here, "Configuration: " + here + "/tolvex1.cfg",
        "BBS type: 1 (dorinfo1.def)", "Drop file: " + here + "/bbs/node1/DORINFO1.DEF",
        "Caller: JANE DOE", "Time allowed: 45 minutes", "ANSI: yes",
        "Caller's line: the local console only (the drop file marks a local caller)", "Rate: local",
        "ANSI bulletin: " + here + "/DaDave.ans (not there yet; its folder can take it)",
        "Standings: " + here + "/tolvex.dat (not there yet; its folder can take it)",
        "Log: " + here + "/tolvex.log (not there yet; its folder can take it)",
        "Lock: " + here + "/tolvex.lck (not there yet; the first visit makes it)",
        "Settings: none (no tolvex.ini: no web page)", "Result: a visit can start (exit code 0)"}},
      {"a settings file that names the web page",
       [](const ScratchDir& dir) {
         GoodLocalNode(dir);
         // Relative paths land in the scratch directory, which is the working directory while a
         // case runs.
         std::filesystem::create_directory("site");
         // The unknown colour line earns a warning and still leaves the exit code at 0. The file's
         // mixed-case name must be found as well.
         dir.WriteFile("Tolvex.INI", "; the web site\nweb_page = site\\keno.html\ncolour = blue\n");
       },
       {"1"},
       0,
       {"Settings: " + here + "/Tolvex.INI",
        "Warning: a line the door does not know in tolvex.ini: colour = blue",
        "Web page: " + here + "/site/keno.html (not there yet; its folder can take it)",
        "Result: a visit can start (exit code 0)"}},
      {"a web page whose folder is gone",
       [](const ScratchDir& dir) {
         GoodLocalNode(dir);
         // With an absolute path the report names the missing folder as given, without the door's
         // folder before it.
         dir.WriteFile("tolvex.ini", "web_page = /nonexistent-folder/keno.html\n");
       },
       {"1"},
       2,
       {"Web page: /nonexistent-folder/keno.html",
        "Problem: its folder /nonexistent-folder cannot take a new file: No such file or "
        "directory"}},
      {"a caller on standard input and output, files already there",
       [](const ScratchDir& dir) {
         GoodLocalNode(dir);
         // Empty files are enough to turn "not there yet" into the answers for existing files. The
         // lock file exists but nobody holds it, so it counts as free.
         dir.WriteFile("tolvex.dat", "");
         dir.WriteFile("tolvex.log", "");
         dir.WriteFile("tolvex.lck", "");
       },
       {"1", "--stdio", "--telnet"},
       0,
       {"Caller's line: standard input and output (--stdio, telnet)",
        "Standings: " + here + "/tolvex.dat (can be rewritten)",
        "Log: " + here + "/tolvex.log (can be appended to)",
        "Lock: " + here + "/tolvex.lck (free: it can be taken)",
        "Result: a visit can start (exit code 0)"}},
      {"a modem caller on the linked port, the rate locked",
       [](const ScratchDir& dir) {
         dir.WriteFile("tolvex1.cfg", ScratchDir::DosLines({"COM2", "19200", "1 dorinfo1.def",
                                                            "DaDave.ans", "DaDave.asc"}));
         dir.WriteFile("dorinfo1.def",
                       ScratchDir::DosLines({"BBS", "SYSOP", "", "COM2", "2400 BAUD,N,8,1", " 0",
                                             "JANE", "DOE", "X", "0", "100", "30"}));
         // The link gives the port a device that can be opened on a machine without a modem.
         std::filesystem::create_symlink("/dev/null", "COM2");
       },
       {"1"},
       0,
       {"ANSI: not set: the caller is asked first",
        "Caller's line: COM2 on " + here + "/COM2 (a link to /dev/null)",
        "Rate: 19200 (locked on line 2)"}},
      {"the drop file from --drop",
       [](const ScratchDir& dir) {
         WriteConfig(dir, "1 elsewhere\\dorinfo1.def");
         dir.WriteFile("given/dorinfo1.def", LocalDorinfo);
       },
       {"1", "--drop", "given/DORINFO1.def"},
       0,
       {"Drop file: " + here + "/given/dorinfo1.def (from --drop)"}},
      {"node 0",
       GoodLocalNode,
       {"0"},
       NodeCannotStartCode,
       {"Node: 0", "Problem: node 0 is not one of the nodes 1 to 9",
        "Result: a visit would end with exit code 3"},
       true},
      {"node 10", GoodLocalNode, {"10"}, NodeCannotStartCode, {"Node: 10"}, true},
      {"an unknown option",
       GoodLocalNode,
       {"1", "--bogus"},
       2,
       {"Problem: Unknown option on the command line: --bogus",
        "Result: a visit would end with exit code 2"},
       true},
      {"no configuration",
       [](const ScratchDir& dir) { dir.WriteFile("dorinfo1.def", LocalDorinfo); },
       {"1"},
       NodeCannotStartCode,
       {"Problem: no tolvex1.cfg in the door's directory"},
       true},
      {"a configuration that cannot be read",
       [](const ScratchDir&) { std::filesystem::create_directory("tolvex1.cfg"); },
       {"1"},
       21,
       {"Problem: File error 21 (Is a directory): tolvex1.cfg",
        "Result: a visit would end with exit code 21"},
       true},
      {"no BBS type on line 3",
       [](const ScratchDir& dir) {
         WriteConfig(dir, "9 dorinfo1.def");
         // The drop file is there and good, which leaves the type 9 as the reason for the refusal.
         dir.WriteFile("dorinfo1.def", LocalDorinfo);
       },
       {"1"},
       NodeCannotStartCode,
       {"Problem: line 3 of tolvex1.cfg names no BBS type 1 to 8"},
       true},
      {"a missing drop file",
       [](const ScratchDir& dir) { WriteConfig(dir, "8 bbs\\node3\\door32.sys"); },
       {"1"},
       NodeCannotStartCode,
       {"Drop file: " + here + "/bbs/node3/door32.sys",
        "Problem: the drop file bbs/node3/door32.sys cannot be read: No such file or directory"},
       true},
      {"a drop file without a caller",
       [](const ScratchDir& dir) {
         WriteConfig(dir, "8 door32.sys");
         // The sixth and seventh lines are empty; the caller's name would stand on the sixth.
         dir.WriteFile("door32.sys", "0\n0\n0\nBBS\n1\n\n\n100\n45\n1\n1\n");
       },
       {"1"},
       NodeCannotStartCode,
       {"Problem: the drop file door32.sys gives no caller's name"},
       true},
      {"a bulletin whose folder is gone",
       [](const ScratchDir& dir) {
         WriteConfig(dir, "1 dorinfo1.def", "gone/tolvex.ans");
         dir.WriteFile("dorinfo1.def", LocalDorinfo);
       },
       {"1"},
       2,
       {"ANSI bulletin: " + here + "/gone/tolvex.ans",
        "Problem: its folder " + here + "/gone cannot take a new file: No such file or directory",
        "Result: a visit would end with exit code 2"}},
      {"a folder in the place of the standings",
       [](const ScratchDir& dir) {
         GoodLocalNode(dir);
         // Opening a directory for writing fails with system error 21, and that number becomes the
         // exit code.
         std::filesystem::create_directory("tolvex.dat");
       },
       {"1"},
       21,
       {"Problem: File error 21 (Is a directory): tolvex.dat"}},
  };
  for (const CheckCase& c : cases) {
    // The fixture runs this once for the whole test, so each case calls it again to get a fresh
    // simulation and an empty console.
    SetUp();
    ScratchDir dir;
    c.Prepare(dir);
    // Taken after Prepare, so that the files of the case itself don't count as changes.
    const std::vector<std::string> before = DirectoryState(dir.Path());
    const NodeCheckReport report = Check(c.Arguments);
    EXPECT_EQ(report.Code, c.Code) << c.Name << "\n" << report.Text;
    std::size_t at = 0;
    for (std::string line : c.Lines) {
      // The folder is known only now that the case's directory exists, so the placeholder is
      // replaced in a copy of the line.
      if (std::size_t folder = line.find(here); folder != std::string::npos)
        line.replace(folder, here.size(), std::filesystem::current_path().string());
      // The newlines on both sides keep "Node: 1" from matching "Node: 10". The search starts one
      // character back because the newline that ended the last match also opens the next line:
      // after "Node: 1", at is 8 and the search begins at 7.
      const std::size_t found = report.Text.find("\n" + line + "\n", at == 0 ? 0 : at - 1);
      // The report's first line has no newline before it and needs a test of its own.
      const bool first = at == 0 && report.Text.starts_with(line + "\n");
      EXPECT_TRUE(first || found != std::string::npos)
          << c.Name << ": no line \"" << line << "\" in its place in\n"
          << report.Text;
      // Moves just past the newline after the match, which enforces the order. A missing line
      // leaves the position alone, so the lines after it are still checked.
      at = first ? line.size() + 1 : found == std::string::npos ? at : found + line.size() + 2;
    }
    EXPECT_TRUE(report.Text.ends_with("\n")) << c.Name;
    EXPECT_EQ(DirectoryState(dir.Path()), before) << c.Name << ": the check changed the files";
    // Nothing was drawn.
    EXPECT_EQ(SimConsoleBytes(), "") << c.Name;
    if (c.StartUpRefusal) {
      // The door, started so, ends with the same code.
      StartSimulation();
      std::vector<std::string> arguments = c.Arguments;
      arguments.insert(arguments.begin(), "tolvex");
      EXPECT_EQ(RunUntilEnd([&] {
                  // Built from the copy outside the lambda, which stays alive for the whole run.
                  std::vector<char*> argv = ArgumentVector(arguments);
                  RunDoor(static_cast<int>(arguments.size()), argv.data());
                }),
                c.Code)
          << c.Name;
    }
  }
}

// Another node in the middle of a store holds the lock: a visit can still start, and waits.
TEST_F(NodeCheckTest, ALockThatAnotherNodeHoldsIsToldAndKeepsNoVisitOut) {
  GoodLocalNode(dir_);
  // Keeps the lock until the test ends, hence throughout the check.
  LockHolder other;
  const NodeCheckReport report = Check({"1"});
  EXPECT_EQ(report.Code, 0) << report.Text;
  const std::string here = std::filesystem::current_path().string();
  // Searched as one text, so the warning must follow the lock's line directly.
  EXPECT_NE(report.Text.find("Lock: " + here +
                             "/tolvex.lck (held by another node now)\n"
                             "Warning: a store waits for the lock, and gives up after 30 "
                             "seconds\n"),
            std::string::npos)
      << report.Text;
}

// A name from a drop file may hold any byte: the report shows it harmless, in UTF-8.
TEST_F(NodeCheckTest, TheCallersNameIsShownHarmlessInUtf8) {
  WriteConfig(dir_, "8 door32.sys");
  // The name holds an escape character, expected back as a question mark, and the byte 82 hex,
  // which is é in the DOS character set and becomes the two bytes C3 A9 in UTF-8.
  dir_.WriteFile("door32.sys", "0\n0\n0\nBBS\n1\nJ\x1b[2J\x82nne\n\n100\n45\n1\n1\n");
  const NodeCheckReport report = Check({"1"});
  EXPECT_NE(report.Text.find("\nCaller: J?[2J\xC3\xA9nne\n"), std::string::npos) << report.Text;
}

}  // namespace
