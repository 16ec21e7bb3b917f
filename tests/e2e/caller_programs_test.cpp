// Real programs at the caller's end, as a new user would try them: a serial terminal program
// (picocom) on the far side of a pty pair made by socat, and a telnet client on a socat bridge
// from a TCP port to the door's COM1. scripts/install-deps.sh installs the three programs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/host_session.h"
#include "tests/support/line_pty.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string Door = TOLVEX_BINARY;
const std::string MenuLine = "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit";

std::optional<std::string> FindProgram(const std::string& name) {
  for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    std::filesystem::path path = std::filesystem::path(folder) / name;
    if (access(path.c_str(), X_OK) == 0) return path.string();
  }
  return std::nullopt;
}

// A program in the background (socat), ended when the test is done with it.
class Background {
 public:
  explicit Background(const std::vector<std::string>& command) {
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Background() { Stop(); }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

bool WaitForPath(const std::filesystem::path& path) {
  for (int waited = 0; waited < 5000; waited += 10) {
    if (std::filesystem::exists(path)) return true;
    usleep(10000);
  }
  return false;
}

class CallerProgram : public testing::Test {
 protected:
  void SetUp() override {
    socat_ = FindProgram("socat");
    if (!socat_) GTEST_SKIP() << "socat is missing: run scripts/install-deps.sh";
    WriteRemoteCallerNode(directory_, "9600 BAUD,N,8,1");
  }

  std::string Com1() const { return (directory_.Path() / "COM1").string(); }

  void StartDoor() {
    ASSERT_TRUE(WaitForPath(Com1()));
    door_.emplace(Door, std::vector<std::string>{"1"}, directory_.Path());
  }

  // The caller plays a pick and a draw through the program's terminal.
  void PlayATurn(PtySession& caller) {
    ASSERT_TRUE(caller.WaitForText(MenuLine)) << caller.Terminal().Dump();
    caller.Send("s");
    ASSERT_TRUE(caller.WaitForText("Choose 20 numbers")) << caller.Terminal().Dump();
    caller.Send("7\r");
    ASSERT_TRUE(caller.WaitForText("Count [1 ]")) << caller.Terminal().Dump();
    caller.Send("s");
    ASSERT_TRUE(caller.WaitForText("ready for Next turn.")) << caller.Terminal().Dump();
    ASSERT_TRUE(door_->WaitForText("ready for Next turn.")) << door_->Terminal().Dump();
  }

  // The caller is gone: the door logs the lost carrier and ends with exit code 0.
  void ExpectCarrierLossLogged() {
    std::optional<ProgramEnd> end = door_->WaitForEnd();
    ASSERT_TRUE(end) << door_->Terminal().Dump();
    EXPECT_TRUE(end->Exited);
    EXPECT_EQ(end->Code, 0) << door_->ErrorOutput();
    std::ifstream log(directory_.Path() / "tolvex.log");
    std::string first, second;
    std::getline(log, first);
    std::getline(log, second);
    EXPECT_EQ(first, "  Tolvex On-Line Game error checking   \r");
    EXPECT_EQ(second, "          carrier dropped!!           \r");
  }

  ScratchDir directory_;
  std::optional<std::string> socat_;
  std::optional<PtySession> door_;
};

TEST_F(CallerProgram, ASerialTerminalProgramOnAPtyPairPlays) {
  std::optional<std::string> picocom = FindProgram("picocom");
  if (!picocom) GTEST_SKIP() << "picocom is missing: run scripts/install-deps.sh";
  std::string callerEnd = (directory_.Path() / "caller").string();
  Background bridge(
      {*socat_, "pty,link=" + Com1() + ",raw,echo=0", "pty,link=" + callerEnd + ",raw,echo=0"});
  ASSERT_TRUE(WaitForPath(callerEnd));
  StartDoor();
  PtySession caller(*picocom, {"-b", "9600", "-q", callerEnd}, directory_.Path());
  PlayATurn(caller);
  // The caller's Backspace, which picocom sends as DEL, erases the digit just typed.
  caller.Send("\r4\x7f");
  ASSERT_TRUE(caller.WaitForText("Choose 20 numbers")) << caller.Terminal().Dump();
  caller.Send("9\r");
  // Number 9 is picked (its cell yellow), 4 and 49 are not.
  auto cellColour = [&](int column, int row) {
    return door_->Terminal().Screen().Cell(column, row).Attribute;
  };
  ASSERT_TRUE(door_->WaitUntil([&](const TerminalReader&) {
    return cellColour(37, 5) == MakeAttribute(14, 7);
  })) << door_->Terminal().Dump();
  EXPECT_EQ(cellColour(17, 5), MakeAttribute(15, 7));
  EXPECT_EQ(cellColour(37, 13), MakeAttribute(15, 7));
  // The caller hangs up: picocom quits and the bridge goes with the line.
  caller.Send("\x01\x18");
  bridge.Stop();
  ExpectCarrierLossLogged();
}

TEST_F(CallerProgram, ATelnetClientInCharacterModePlaysThroughTheSocketBridge) {
  std::optional<std::string> telnet = FindProgram("telnet");
  if (!telnet) GTEST_SKIP() << "telnet is missing: run scripts/install-deps.sh";
  int port = FreeLoopbackPort();
  Background bridge({*socat_, "pty,link=" + Com1() + ",raw,echo=0",
                     "tcp-listen:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr"});
  StartDoor();
  PtySession caller(*telnet, {"127.0.0.1", std::to_string(port)}, directory_.Path());
  ASSERT_TRUE(caller.WaitForText("Escape character is")) << caller.Terminal().Dump();
  // The bridge does not negotiate: the client is told to send each key as it is typed.
  caller.Send("\x1d");
  ASSERT_TRUE(caller.WaitForText("telnet>")) << caller.Terminal().Dump();
  caller.Send("mode character\r");
  PlayATurn(caller);
  caller.Send("\x1d");
  ASSERT_TRUE(caller.WaitForText("telnet>")) << caller.Terminal().Dump();
  caller.Send("quit\r");
  ExpectCarrierLossLogged();
}

}  // namespace
