// The node configuration file and the door's start-up on it: the five lines into NodeConfig
// whatever their line ends, the file named by the node character for character, the report of
// a missing file, the caller's drop file and local mode, and the choice of port and rate.
#include "door/startup/node_config.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <filesystem>

#include "door/caller/terminal_output.h"
#include "door/game/door_state_reset.h"
#include "door/startup/door_options.h"
#include "door/startup/drop_file.h"
#include "door/startup/node_refusal.h"
#include "platform/files/files.h"
#include "platform/files/posix/file_calls.h"
#include "platform/seam/platform.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_line.h"
#include "tests/support/sim_platform.h"

namespace {

std::string Describe(const NodeConfigFields& config) {
  return "port [" + config.PortName + "] rate [" + config.LockedRate + "] type [" + config.BbsType +
         "] drop [" + config.DropFilePath + "] ansi [" + config.AnsiBulletinPath + "] ascii [" +
         config.AsciiBulletinPath + "]";
}

// Node 1's report of a configuration whose line 3 names no drop file type.
const std::string NoBbsTypeReport =
    "Error #3 - line 3 of tolvex1.cfg names no BBS type 1 to 8. Run \"tolvset\" again.";

// A dorinfo1.def of a caller at the speed given.
std::string Dorinfo(const std::string& speedLine) {
  return "BBS\nSYSOP\nNAME\nCOM1\n" + speedLine + "\n0\nJOHN\nDOE\nTOWN\n1\n100\n45\n";
}

class NodeConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartSimulation();
    InitOutput();
    NodeText = "1";
  }

  // Runs the start-up; the program must go on.
  void Load() { EXPECT_EQ(RunUntilEnd(LoadNodeConfig), std::nullopt) << "start-up ended"; }

  static std::string RowText(int row) {
    std::string text = ConsoleScreen().RowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  void ExpectMissingConfigReport(const std::string& fileName) {
    EXPECT_EQ(RowText(1), "Error #1...\"" + fileName + "\" bad or missing! Please check");
    EXPECT_EQ(RowText(2), "for " + fileName + " in the current path and/or run \"tolvset\" first.");
    EXPECT_EQ(RowText(3), "");
    EXPECT_EQ(ConsoleScreen().Cell(1, 1).Attribute, MakeAttribute(15, 0));
    EXPECT_EQ(ConsoleScreen().Cell(1, 2).Attribute, MakeAttribute(15, 0));
    // The screen was cleared in light magenta.
    EXPECT_EQ(ConsoleScreen().Cell(80, 25).Attribute, MakeAttribute(13, 0));
    ExpectStartUpErrorTones();
    // Nothing was read past the configuration file.
    EXPECT_EQ(Describe(NodeConfig), Describe(NodeConfigFields()));
    EXPECT_EQ(CallerInfo.SpeedText, "");
    EXPECT_EQ(SimConsoleBytes(), "");
  }

  ScratchDir dir_;
};

TEST_F(NodeConfigTest, ReadsTheFiveLinesWhateverTheirEnds) {
  dir_.WriteFile("node1/DORINFO1.DEF", Dorinfo("2400 BAUD,N,8,1"));
  const NodeConfigFields expected = {"COM2",       "NO",        "1", "node1\\dorinfo1.def",
                                     "DaDave.ans", "DaDave.asc"};
  const std::pair<const char*, std::string> files[] = {
      {"CR LF", "COM2\r\nNO\r\n1 node1\\dorinfo1.def\r\nDaDave.ans\r\nDaDave.asc\r\n"},
      {"LF", "COM2\nNO\n1 node1\\dorinfo1.def\nDaDave.ans\nDaDave.asc\n"},
      {"CR", "COM2\rNO\r1 node1\\dorinfo1.def\rDaDave.ans\rDaDave.asc\r"},
      {"mixed", "COM2\r\nNO\n1 node1\\dorinfo1.def\rDaDave.ans\r\nDaDave.asc"},
      {"Ctrl-Z after the end",
       "COM2\nNO\n1 node1\\dorinfo1.def\nDaDave.ans\nDaDave.asc\n\x1a"
       "COM4"},
  };
  for (const auto& [name, content] : files) {
    ResetDoorState();
    InitOutput();
    NodeText = "1";
    dir_.WriteFile("tolvex1.cfg", content);
    Load();
    EXPECT_EQ(Describe(NodeConfig), Describe(expected)) << name;
    // The drop file was found through the configured path and read.
    EXPECT_EQ(CallerInfo.FirstName, "JOHN") << name;
    EXPECT_EQ(CallerInfo.SpeedText, "2400") << name;
    EXPECT_FALSE(LocalMode) << name;
  }
}

TEST_F(NodeConfigTest, KeepsTheFieldsCharactersAndLeavesMissingLinesEmpty) {
  struct Case {
    const char* Name;
    std::string Content;
    NodeConfigFields Expected;
  };
  // Longer than a line of 255 characters: paths are kept whole.
  const std::string longPath = "/" + std::string(300, 'D') + "/door.sys";
  const Case cases[] = {
      {"two lines", "COM1\r\n19200\r\n", {"COM1", "19200", "", "", "", ""}},
      {"overlong fields",
       "COM12\n384001\n9 " + longPath + "\n" + longPath + "\n" + longPath + "\n",
       {"COM1", "38400", "9", longPath, longPath, longPath}},
      {"type and path without a blank",
       "COM3\nNO\n9x:\\bbs\\\n",
       {"COM3", "NO", "9", ":\\bbs\\", "", ""}},
      {"a Ctrl-Z in the middle",
       "COM1\r\nNO\x1a\r\n9 c:\\x\r\nA\r\nB\r\n",
       {"COM1", "NO", "", "", "", ""}},
      {"empty file", "", {}},
      {"binary garbage",
       std::string("\0\xff\x1b[2J\r\xfe\n\x80", 10),
       {std::string("\0\xff\x1b[", 4), "\xfe", "\x80", "", "", ""}},
  };
  for (const Case& c : cases) {
    StartSimulation();
    InitOutput();
    NodeText = "1";
    dir_.WriteFile("tolvex1.cfg", c.Content);
    // None of these names a drop file type: the node cannot start, and no drop file is opened.
    EXPECT_EQ(RunUntilEnd(LoadNodeConfig), NodeCannotStartCode) << c.Name;
    EXPECT_EQ(Describe(NodeConfig), Describe(c.Expected)) << c.Name;
    EXPECT_EQ(RowText(1), NoBbsTypeReport) << c.Name;
    EXPECT_EQ(CallerInfo.SpeedText, "") << c.Name;
  }
}

TEST_F(NodeConfigTest, OpensTheFileNamedByTheNodeCharacterForCharacter) {
  dir_.WriteFile("dorinfo1.def", Dorinfo("0 BAUD,N,8,1"));
  dir_.WriteFile("tolvex3.cfg", "COM3\r\nNO\r\n1 dorinfo1.def\r\n");
  dir_.WriteFile("tolvex01.cfg", "COM4\r\nNO\r\n1 dorinfo1.def\r\n");
  dir_.WriteFile("tolvex1.cfg", "COM1\r\nNO\r\n1 dorinfo1.def\r\n");

  NodeText = "3";
  Load();
  EXPECT_EQ(NodeConfig.PortName, "COM3");

  ResetDoorState();
  NodeText = "01";
  Load();
  EXPECT_EQ(NodeConfig.PortName, "COM4");
}

TEST_F(NodeConfigTest, AMissingFileIsReportedLoggedAndEndsTheProgram) {
  // The node 1 file exists, but not that of node 01.
  dir_.WriteFile("tolvex1.cfg", "COM1\r\nNO\r\n");
  NodeText = "01";
  EXPECT_EQ(RunUntilEnd(LoadNodeConfig), NodeCannotStartCode);
  ExpectMissingConfigReport("tolvex01.cfg");
  EXPECT_EQ(ReadWholeFile("tolvex.log"),
            "Node 01 could not start on 03-05-1994 at 14:05: no tolvex01.cfg in the door's "
            "directory\r\n");
}

// A sysop may name the file Tolvex2.cfg, as the door's messages once did, or the BBS's set-up
// may write it in upper case: it is found, as the drop files are.
TEST_F(NodeConfigTest, TheFileIsFoundInAnyLetterCase) {
  dir_.WriteFile("dorinfo1.def", Dorinfo("0 BAUD,N,8,1"));
  for (const char* name : {"Tolvex2.cfg", "TOLVEX2.CFG"}) {
    StartSimulation();
    InitOutput();
    std::filesystem::remove(dir_.Path() / "Tolvex2.cfg");
    std::filesystem::remove(dir_.Path() / "TOLVEX2.CFG");
    dir_.WriteFile(name, "COM2\r\nNO\r\n1 dorinfo1.def\r\n");
    NodeText = "2";
    Load();
    EXPECT_EQ(NodeConfig.PortName, "COM2") << name;
    EXPECT_EQ(CallerInfo.FirstName, "JOHN") << name;
  }
}

// The open that a replacement of the test goes on to.
decltype(FileSystemCalls::Open) OpenUnder = nullptr;

// Only a file that is not there is the sysop's to create; anything else that keeps it from
// being opened (a folder in its place, no permission, no descriptor left) is a fault of the
// system, reported as a file error with its number.
TEST_F(NodeConfigTest, AConfigurationThatCannotBeOpenedIsAFileError) {
  struct Case {
    const char* Name;
    int Error;
    void (*Prepare)(const ScratchDir& directory);
  };
  const Case cases[] = {
      {"a folder in its place", EISDIR,
       [](const ScratchDir& directory) {
         std::filesystem::create_directory(directory.Path() / "tolvex1.cfg");
       }},
      {"no descriptor left", EMFILE,
       [](const ScratchDir& directory) {
         directory.WriteFile("tolvex1.cfg", "COM1\r\nNO\r\n1 dorinfo1.def\r\n");
         OpenUnder = FileSystem.Open;
         FileSystem.Open = [](const char* path, int flags, mode_t mode) {
           if (std::string_view(path).ends_with(".cfg")) {
             errno = EMFILE;
             return -1;
           }
           return OpenUnder(path, flags, mode);
         };
       }},
  };
  for (const Case& c : cases) {
    StartSimulation();
    InitOutput();
    NodeText = "1";
    std::filesystem::remove_all(dir_.Path() / "tolvex1.cfg");
    std::filesystem::remove(dir_.Path() / "tolvex.log");
    c.Prepare(dir_);
    std::optional<int> code = RunUntilEnd(LoadNodeConfig);
    RestoreFileSystem();
    EXPECT_EQ(code, c.Error) << c.Name;
    const std::string report = FileErrorText(c.Error, "tolvex1.cfg");
    EXPECT_TRUE(ConsoleScreen().RowText(2).starts_with(report))
        << c.Name << ": " << ConsoleScreen().RowText(2);
    EXPECT_EQ(ReadWholeFile("tolvex.log"),
              "Node 1 could not start on 03-05-1994 at 14:05: " + report + "\r\n")
        << c.Name;
    EXPECT_TRUE(SimTones().empty()) << c.Name;
  }
}

TEST_F(NodeConfigTest, AMissingDropFileIsReportedAfterTheConfiguration) {
  dir_.WriteFile("tolvex1.cfg", "COM1\r\nNO\r\n6 C:\\WC\\door.sys\r\n");
  EXPECT_EQ(RunUntilEnd(LoadNodeConfig), NodeCannotStartCode);
  EXPECT_EQ(NodeConfig.DropFilePath, "C:\\WC\\door.sys");
  EXPECT_EQ(RowText(1), "Error #2 - C:\\WC\\door.sys invalid or missing.");
  EXPECT_EQ(RowText(2), "Please check path given in tolvset");
  EXPECT_EQ(SimTones().size(), 2u);
}

// A drop file that the BBS is still writing, or that a full disk cut short, names no caller: it
// is refused as a bad drop file, before any record could be stored for a nameless caller.
TEST_F(NodeConfigTest, ADropFileWithoutACallersNameIsRefused) {
  const std::pair<const char*, std::string> files[] = {
      {"empty", ""},
      {"all NUL", std::string(200, '\0')},
      {"the name's lines blank",
       "BBS\nSYSOP\nNAME\nCOM1\n0 BAUD,N,8,1\n0\n   \n\nTOWN\n1\n1\n45\n"},
  };
  for (const auto& [name, content] : files) {
    StartSimulation();
    InitOutput();
    NodeText = "1";
    dir_.WriteFile("tolvex1.cfg", "COM1\r\nNO\r\n1 dorinfo1.def\r\n");
    dir_.WriteFile("dorinfo1.def", content);
    std::filesystem::remove(dir_.Path() / "tolvex.log");
    EXPECT_EQ(RunUntilEnd(LoadNodeConfig), NodeCannotStartCode) << name;
    EXPECT_EQ(RowText(1), "Error #2 - dorinfo1.def invalid or missing.") << name;
    EXPECT_EQ(SimTones().size(), 2u) << name;
    EXPECT_NE(ReadWholeFile("tolvex.log").value_or("").find("gives no caller's name"),
              std::string::npos)
        << name;
  }
}

TEST_F(NodeConfigTest, ALine3WithoutAKnownTypeIsRefused) {
  for (const char* line : {"/bbs/node1/", "9 /bbs/node1/x.def", " dorinfo1.def"}) {
    StartSimulation();
    InitOutput();
    NodeText = "1";
    dir_.WriteFile("tolvex1.cfg", std::string("COM1\r\nNO\r\n") + line + "\r\n");
    EXPECT_EQ(RunUntilEnd(LoadNodeConfig), NodeCannotStartCode) << line;
    EXPECT_EQ(RowText(1), NoBbsTypeReport) << line;
    ExpectStartUpErrorTones();
    EXPECT_EQ(CallerInfo.FirstName + CallerInfo.LastName, "") << line;
  }
}

TEST_F(NodeConfigTest, ALocalSpeedSetsLocalMode) {
  const std::pair<const char*, bool> speeds[] = {{"0 BAUD,N,8,1", true},
                                                 {"0 BA", true},
                                                 {"2400 BAUD,N,8,1", false},
                                                 {"0 baud", false},
                                                 {"", false}};
  for (const auto& [speed, local] : speeds) {
    ResetDoorState();
    InitOutput();
    NodeText = "1";
    dir_.WriteFile("tolvex1.cfg", "COM1\r\nNO\r\n1 dorinfo1.def\r\n");
    dir_.WriteFile("dorinfo1.def", Dorinfo(speed));
    Load();
    EXPECT_EQ(LocalMode, local) << speed;
  }
}

TEST_F(NodeConfigTest, ALineTheCommandLineNamesIsTheCallersWhateverTheDropFileSays) {
  struct Case {
    const char* Name;
    LineKind Line;
    std::string PortLine;
    bool Local;
    bool Opened;  // a port was opened for the caller
  };
  const Case cases[] = {
      {"no option, a local caller", LineKind::Configured, "COM1", true, false},
      {"standard I/O, on the node's port", LineKind::StandardIo, "COM1", false, true},
      {"standard I/O, a node that names no port", LineKind::StandardIo, "NONE", false, true},
      {"no option, a node that names no port", LineKind::Configured, "NONE", true, false},
  };
  for (const Case& c : cases) {
    ResetDoorState();
    StartSimulation();
    InitOutput();
    NodeText = "1";
    AttachSimLine(1);
    DoorOptions.Line = c.Line;
    // Hosts write comm type 0 for a caller they hand over on standard input and output.
    dir_.WriteFile("tolvex1.cfg", c.PortLine + "\r\nNO\r\n8 door32.sys\r\n");
    dir_.WriteFile("door32.sys", "0\n-1\n38400\nBBS\n1\nJohn Doe\nJOHN\n10\n30\n1\n1\n");
    Load();
    EXPECT_EQ(LocalMode, c.Local) << c.Name;
    EXPECT_EQ(SimLineOpened(), c.Opened) << c.Name;
  }
}

// A caller on a line that the BBS handed over reads the refusal for about three seconds before
// the door ends and the host draws its own screen; a node without such a line ends at once.
TEST_F(NodeConfigTest, ARefusalStaysOnAHandedOverLineForThreeSecondsBeforeTheEnd) {
  for (LineKind line : {LineKind::StandardIo, LineKind::Configured}) {
    const bool handed = line == LineKind::StandardIo;
    ResetDoorState();
    StartSimulation();
    InitOutput();
    NodeText = "12";
    AttachSimLine(1);
    DoorOptions.Line = line;
    EXPECT_EQ(RunUntilEnd([] { RefuseNode("node 12 is not one of the nodes 1 to 9"); }),
              NodeCannotStartCode);
    EXPECT_EQ(SimLineOutput().find(NodeCannotStartSentence) != std::string::npos, handed);
    if (handed) {
      EXPECT_GE(SimElapsedMs(), NodeCannotStartShownMs);
      EXPECT_LE(SimElapsedMs(), NodeCannotStartShownMs + 500);
    } else {
      EXPECT_LT(SimElapsedMs(), 100);
    }
  }
}

TEST(ChoosePortTest, OpensOnlyTheFourPortsNamedExactly) {
  const std::pair<const char*, std::uint16_t> cases[] = {
      {"COM1", 1}, {"COM2", 2}, {"COM3", 3}, {"COM4", 4}, {"com2", 0},
      {"COM5", 0}, {"COM0", 0}, {"COM", 0},  {"", 0},     {"COM2 ", 0},
  };
  for (const auto& [name, port] : cases) {
    EXPECT_EQ(ChoosePort(name), port) << name;
  }
}

TEST(ChoosePortRateTest, TakesALockedRateOrTheCallersSpeed) {
  struct Case {
    const char* Locked;
    const char* Speed;
    std::optional<std::uint32_t> Rate;
  };
  const Case cases[] = {
      {"1200", "2400", 1200},
      {"2400", "", 2400},
      {"4800", "", 4800},
      {"9600", "1440", 9600},
      {"19200", "", 19200},
      {"38400", "2400", 38400},
      // Not locked: the caller's speed, its first four digits widened for the usual rates
      // above 9999.
      {"NO", "2400", 2400},
      {"NO", "1200", 1200},
      {"NO", " 300", 300},
      {"NO", "9600", 9600},
      {"NO", "1920", 19200},
      {"NO", "1440", 14400},
      {"NO", "2880", 28800},
      {"NO", "3360", 33600},
      {"NO", "3840", 38400},
      {"NO", "5760", 57600},
      {"NO", "1152", 115200},
      {"NO", "2304", 230400},
      // Trailing blanks, as of "300 BAUD", are no part of the number.
      {"NO", "300 ", 300},
      {"NO", "1152 ", 115200},
      // No number: 0, which the driver raises to its lowest rate.
      {"NO", "0 BA", 0},
      {"NO", "", 0},
      {"NO", "Loca", 0},
      {"NO", "-300", 0},
      // Anything else leaves the rate as the BBS set it.
      {"57600", "2400", std::nullopt},
      {"", "2400", std::nullopt},
      {"no", "2400", std::nullopt},
      {"9600 ", "2400", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePortRate(c.Locked, c.Speed), c.Rate) << c.Locked << " / " << c.Speed;
  }
}

}  // namespace
