// The handed-over lines on real descriptors: bytes both ways without blocking, a cooked pty made
// raw and given back as found, and every way a caller can go (a socket closed or reset, a pipe
// closed, a pty hung up, the host's SIGHUP) read as the carrier lost.
#include "platform/line/handed_line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/host_session.h"

namespace {

// A line opened by the test and closed when it ends.
class OpenLine {
 public:
  explicit OpenLine(Line line) : line_(line) {}
  OpenLine(const OpenLine&) = delete;
  OpenLine& operator=(const OpenLine&) = delete;
  ~OpenLine() { Close(); }
  void Close() {
    if (line_.Ops != nullptr) line_.Ops->Close(line_.State);
    line_ = Line();
  }

  ssize_t Send(std::string_view bytes) {
    return line_.Ops->Transmit(line_.State, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               bytes.size());
  }
  // What the line has now; nothing when it is gone.
  std::optional<std::string> Take() {
    std::uint8_t buffer[256];
    ssize_t count = line_.Ops->Receive(line_.State, buffer, sizeof buffer);
    if (count == LineGone) return std::nullopt;
    return std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(count));
  }
  LineStatus Status() { return line_.Ops->ReadStatus(line_.State); }

 private:
  Line line_;
};

OpenLine LineOn(int input, int output) {
  Line line;
  EXPECT_TRUE(OpenDescriptorLine(input, output, line));
  return OpenLine(line);
}

// A pty, closed when the test ends unless the test closed an end itself (-1).
struct PtyPair {
  int Master = -1;
  int Slave = -1;
  PtyPair() { EXPECT_EQ(openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0); }
  ~PtyPair() {
    if (Master >= 0) close(Master);
    if (Slave >= 0) close(Slave);
  }
  void HangUp() {
    close(Master);
    Master = -1;
  }
};

OpenLine SocketLine(int descriptor) {
  Line line;
  EXPECT_TRUE(OpenSocketLine(descriptor, line));
  return OpenLine(line);
}

void WriteAll(int descriptor, std::string_view bytes) {
  ASSERT_EQ(write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Waits until the line has something (or is gone), as the platform's wait would.
std::optional<std::string> TakeSoon(OpenLine& line) {
  for (int tries = 0; tries < 200; ++tries) {
    std::optional<std::string> got = line.Take();
    if (!got || !got->empty()) return got;
    poll(nullptr, 0, 10);
  }
  return "";
}

struct Pair {
  int Door = -1;
  int Caller = -1;
  ~Pair() {
    if (Door >= 0) close(Door);
    if (Caller >= 0) close(Caller);
  }
};

void MakeSocketPair(Pair& pair) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  pair.Door = ends[0];
  pair.Caller = ends[1];
}

// A TCP connection over loopback, so that a reset is a real one.
void MakeTcpPair(Pair& pair) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  listen(listener, 1);
  pair.Caller = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(pair.Caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  pair.Door = accept(listener, nullptr, nullptr);
  close(listener);
  ASSERT_GE(pair.Door, 0);
}

TEST(HandedLine, CarriesBytesBothWaysOnASocket) {
  Pair pair;
  MakeSocketPair(pair);
  const int flags = fcntl(pair.Door, F_GETFL);
  OpenLine line = SocketLine(pair.Door);
  EXPECT_EQ(line.Take(), "");  // nothing waiting: at once, not blocking
  EXPECT_EQ(fcntl(pair.Door, F_GETFL), flags);
  LineStatus status = line.Status();
  EXPECT_TRUE(status.Carrier);
  EXPECT_TRUE(status.ClearToSend);

  std::string board(200, '\xDB');
  EXPECT_EQ(line.Send(board), 200);
  EXPECT_EQ(ReadWithin(pair.Caller), board);
  WriteAll(pair.Caller, "s\r\xff");
  EXPECT_EQ(TakeSoon(line), "s\r\xff");
}

TEST(HandedLine, AFullSocketTakesNothingAndClearsCtsUntilItDrains) {
  Pair pair;
  MakeSocketPair(pair);
  OpenLine line = SocketLine(pair.Door);
  const std::string chunk(4096, 'x');
  std::size_t sent = 0;
  for (int i = 0; i < 10000; ++i) {
    ssize_t taken = line.Send(chunk);
    ASSERT_GE(taken, 0);
    sent += static_cast<std::size_t>(taken);
    if (taken == 0) break;
  }
  EXPECT_EQ(line.Send("y"), 0);
  EXPECT_FALSE(line.Status().ClearToSend);
  std::size_t drained = 0;
  while (drained < sent) drained += ReadWithin(pair.Caller).size();
  EXPECT_TRUE(line.Status().ClearToSend);
  EXPECT_TRUE(line.Status().Carrier);
}

TEST(HandedLine, ACallerWhoGoesIsTheCarrierLost) {
  struct Departure {
    const char* Name;
    void (*Make)(Pair&);
    bool Reset;  // closed with a reset instead of an orderly close
  };
  const Departure departures[] = {
      {"a socket that closes", MakeSocketPair, false},
      {"a TCP connection that closes", MakeTcpPair, false},
      {"a TCP connection reset", MakeTcpPair, true},
  };
  for (const Departure& departure : departures) {
    Pair pair;
    departure.Make(pair);
    OpenLine line = SocketLine(pair.Door);
    if (departure.Reset) {
      linger abort{1, 0};
      setsockopt(pair.Caller, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close(pair.Caller);
    pair.Caller = -1;
    EXPECT_EQ(TakeSoon(line), std::nullopt) << departure.Name;
    EXPECT_FALSE(line.Status().Carrier) << departure.Name;
    EXPECT_EQ(line.Send("lost"), LineGone) << departure.Name;
  }
}

TEST(HandedLine, WritingToAClosedPeerIsTheCarrierLostAndNoSignal) {
  // The door's SIGPIPE: had it not been ignored, this test program would die here.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  Pair input;
  MakeSocketPair(input);
  OpenLine line = LineOn(input.Door, pipeEnds[1]);
  close(pipeEnds[0]);
  EXPECT_EQ(line.Send("x"), LineGone);
  EXPECT_FALSE(line.Status().Carrier);
  line.Close();
  close(pipeEnds[1]);
}

TEST(HandedLine, TwoPipesCarryTheCallerAndAnEndOfFileIsAHangUp) {
  int keys[2];
  int screen[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screen), 0);
  OpenLine line = LineOn(keys[0], screen[1]);
  // The host's descriptors stay as they were handed over: a host or a shell shares them.
  EXPECT_EQ(fcntl(keys[0], F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(fcntl(screen[1], F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(line.Send("board"), 5);
  EXPECT_EQ(ReadWithin(screen[0]), "board");
  WriteAll(keys[1], "q");
  EXPECT_EQ(TakeSoon(line), "q");
  close(keys[1]);
  EXPECT_EQ(TakeSoon(line), std::nullopt);
  line.Close();
  for (int descriptor : {keys[0], screen[0], screen[1]}) close(descriptor);
}

TEST(HandedLine, ACookedPtyIsMadeRawAndGivenBackAsFound) {
  PtyPair pty;
  const int master = pty.Master;
  const int slave = pty.Slave;
  SetCookedDefaults(slave);
  termios cooked{};
  tcgetattr(slave, &cooked);
  const int flags = fcntl(slave, F_GETFL);

  {
    OpenLine line = LineOn(slave, slave);
    EXPECT_EQ(fcntl(slave, F_GETFL), flags);
    termios raw{};
    tcgetattr(slave, &raw);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & (ISTRIP | ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));

    // Eight bits, CR and Ctrl-C arrive as they were typed, and nothing is echoed.
    WriteAll(master, "\r\x03\xe9");
    EXPECT_EQ(TakeSoon(line), "\r\x03\xe9");
    EXPECT_EQ(line.Send("\n\xc4"), 2);
    EXPECT_EQ(ReadWithin(master), "\n\xc4");
  }
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_iflag, cooked.c_iflag);
  EXPECT_EQ(after.c_oflag, cooked.c_oflag);
  EXPECT_EQ(after.c_lflag, cooked.c_lflag);
  EXPECT_EQ(after.c_cflag, cooked.c_cflag);
  EXPECT_EQ(fcntl(slave, F_GETFL), flags);
}

TEST(HandedLine, APtyWhoseHostHungUpIsTheCarrierLost) {
  PtyPair pty;
  OpenLine line = LineOn(pty.Slave, pty.Slave);
  pty.HangUp();
  EXPECT_FALSE(line.Status().Carrier);
  EXPECT_EQ(line.Take(), std::nullopt);
}

// The host's hang-up lasts for the rest of the program, so each case runs in a process of its
// own.
TEST(HandedLine, TheHostsSighupEndsAPtyThatStaysOpen) {
  EXPECT_EXIT(
      {
        PtyPair pty;
        OpenLine line = LineOn(pty.Slave, pty.Slave);
        bool carrierBefore = line.Status().Carrier;
        bool callers = HangUpHandedLines();
        bool gone = !line.Status().Carrier && !line.Take() && line.Send("x") == LineGone;
        std::exit(carrierBefore && callers && gone ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(HandedLine, ASighupBeforeTheExpectedLineOpensLeavesItWithoutACaller) {
  EXPECT_EXIT(
      {
        PtyPair pty;
        ExpectHandedLine();
        bool callers = HangUpHandedLines();
        OpenLine line = LineOn(pty.Slave, pty.Slave);
        std::exit(callers && !line.Status().Carrier ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(HandedLine, ASighupWithNoHandedLineIsNoCallers) {
  EXPECT_EXIT(std::exit(HangUpHandedLines() ? 1 : 0), testing::ExitedWithCode(0), "");
}

TEST(HandedLine, AResetForgetsTheHostsHangUpAndTheExpectedLine) {
  EXPECT_EXIT(
      {
        PtyPair pty;
        ExpectHandedLine();
        HangUpHandedLines();
        ResetHandedLines();
        bool callers = HangUpHandedLines();
        ResetHandedLines();
        OpenLine line = LineOn(pty.Slave, pty.Slave);
        std::exit(!callers && line.Status().Carrier ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(HandedLine, OnlyAnOpenSocketIsTakenAsOne) {
  Pair pair;
  MakeSocketPair(pair);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_TRUE(DescriptorIsSocket(pair.Door));
  EXPECT_FALSE(DescriptorIsSocket(pipeEnds[0]));
  EXPECT_FALSE(DescriptorIsSocket(-1));
  EXPECT_FALSE(DescriptorIsSocket(9999));
  Line line;
  EXPECT_FALSE(OpenSocketLine(pipeEnds[0], line));
  EXPECT_FALSE(OpenSocketLine(9999, line));
  EXPECT_EQ(line.Ops, nullptr);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
