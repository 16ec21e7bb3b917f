// The door's options as a BBS's command line gives them: each option and its value, any order,
// and the one-line refusal of the first option that is unknown or malformed, a socket that is
// not open among them.
#include "door/startup/door_options.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A socket open in the test program under a known number, as a host leaves one to the door;
// and a pipe, which is no socket.
class Descriptors : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
    ASSERT_EQ(pipe(pipe_), 0);
    socket_ = std::to_string(sockets_[0]);
    notSocket_ = std::to_string(pipe_[0]);
  }
  void TearDown() override {
    for (int descriptor : {sockets_[0], sockets_[1], pipe_[0], pipe_[1]}) close(descriptor);
  }

  int sockets_[2] = {-1, -1};
  int pipe_[2] = {-1, -1};
  std::string socket_;
  std::string notSocket_;
};

// Reads the options of a command line whose first argument is the node.
std::optional<std::string> Read(std::vector<std::string> options) {
  std::vector<const char*> argv = {"tolvex", "1"};
  for (const std::string& option : options) argv.push_back(option.c_str());
  return ReadDoorOptions(static_cast<int>(argv.size()), argv.data());
}

std::string Describe(const DoorOptionFields& options) {
  const char* lines[] = {"configured", "stdio", "socket"};
  return std::string(lines[static_cast<int>(options.Line)]) + " fd " +
         std::to_string(options.SocketDescriptor) + (options.Telnet ? " telnet" : "") +
         (options.Utf8 ? " utf8" : "") + " drop [" + options.DropFilePath.value_or("-") + "]";
}

TEST_F(Descriptors, ReadsEachOptionInAnyOrder) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "configured fd -1 drop [-]"},
      {{"--stdio"}, "stdio fd -1 drop [-]"},
      {{"--socket", socket_}, "socket fd " + socket_ + " drop [-]"},
      {{"--telnet", "--socket", "0" + socket_}, "socket fd " + socket_ + " telnet drop [-]"},
      {{"--stdio", "--telnet", "--utf8"}, "stdio fd -1 telnet utf8 drop [-]"},
      {{"--drop", "/bbs/node1/DOOR32.SYS", "--stdio"}, "stdio fd -1 drop [/bbs/node1/DOOR32.SYS]"},
      // The path is the next argument, whatever it looks like.
      {{"--drop", "--stdio"}, "configured fd -1 drop [--stdio]"},
      {{"--telnet", "--telnet"}, "configured fd -1 telnet drop [-]"},
  };
  for (const auto& [options, expected] : cases) {
    EXPECT_EQ(Read(options), std::nullopt) << testing::PrintToString(options);
    EXPECT_EQ(Describe(DoorOptions), expected) << testing::PrintToString(options);
  }
  const std::string longPath = "/" + std::string(300, 'd') + "/door32.sys";
  EXPECT_EQ(Read({"--drop", longPath}), std::nullopt);
  EXPECT_EQ(DoorOptions.DropFilePath, longPath);
}

TEST_F(Descriptors, RefusesTheFirstOptionThatIsWrong) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "Unknown option on the command line: --bogus"},
      {{"stdio"}, "Unknown option on the command line: stdio"},
      {{"-D", "/bbs/door32.sys"}, "Unknown option on the command line: -D"},
      {{"--stdio", "2"}, "Unknown option on the command line: 2"},
      {{""}, "Unknown option on the command line: "},
      {{"--socket"}, "Option --socket needs the number of the caller's socket."},
      {{"--socket", "-1"}, "Option --socket needs the number of the caller's socket."},
      {{"--socket", "5x"}, "Option --socket needs the number of the caller's socket."},
      {{"--socket", ""}, "Option --socket needs the number of the caller's socket."},
      {{"--socket", "99999999999"}, "Option --socket needs the number of the caller's socket."},
      {{"--socket", "--telnet"}, "Option --socket needs the number of the caller's socket."},
      {{"--socket", "0"}, "Option --socket 0 names standard input or output: use --stdio."},
      {{"--socket", "2"}, "Option --socket 2 names standard input or output: use --stdio."},
      {{"--socket", notSocket_},
       "Option --socket " + notSocket_ + ": no socket is open on descriptor " + notSocket_ + "."},
      {{"--socket", "999999"}, "Option --socket 999999: no socket is open on descriptor 999999."},
      {{"--stdio", "--socket", socket_}, "Give one line only: --stdio or --socket N."},
      {{"--socket", socket_, "--socket", socket_}, "Give one line only: --stdio or --socket N."},
      {{"--drop"}, "Option --drop needs the drop file's path."},
      {{"--drop", ""}, "Option --drop needs the drop file's path."},
      {{"--drop", "a", "--drop", "b"}, "Option --drop is given twice."},
      {{"--telnet", "--utf-8"}, "Unknown option on the command line: --utf-8"},
  };
  for (const auto& [options, expected] : cases) {
    std::optional<std::string> message = Read(options);
    ASSERT_TRUE(message.has_value()) << testing::PrintToString(options);
    EXPECT_EQ(*message, expected) << testing::PrintToString(options);
  }
}

// The program's start reads the options to learn where the caller is, and the main program
// asks again to tell a mistake: within one run the command line is read once, and a new run
// (after the reset) reads its own.
TEST(TakeDoorOptions, ReadsTheCommandLineOnceARunAndAfreshAfterAReset) {
  const char* const bogus[] = {"tolvex", "1", "--bogus"};
  const char* const stdio[] = {"tolvex", "1", "--stdio"};
  const std::string mistake = "Unknown option on the command line: --bogus";
  ResetDoorOptions();
  EXPECT_EQ(TakeDoorOptions(3, bogus), mistake);
  EXPECT_EQ(TakeDoorOptions(3, stdio), mistake);
  EXPECT_EQ(DoorOptions.Line, LineKind::Configured);

  ResetDoorOptions();
  EXPECT_EQ(TakeDoorOptions(3, stdio), std::nullopt);
  EXPECT_EQ(DoorOptions.Line, LineKind::StandardIo);
  ResetDoorOptions();
  EXPECT_EQ(DoorOptions.Line, LineKind::Configured);
}

}  // namespace
