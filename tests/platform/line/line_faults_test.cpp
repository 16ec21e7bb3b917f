// Faults of the line's system calls, injected through the backends' table: on a tty, a socket
// and two pipes, a write or read that fails for good is the carrier lost, and an interrupted or
// short one is carried on with nothing lost and nothing sent twice.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/line/handed_line.h"
#include "platform/line/tty_line.h"
#include "tests/support/seam_faults.h"

namespace {

// A line of one backend and the far side the caller holds: what the door writes arrives at
// FarRead, what the caller types goes in at FarWrite.
struct Backend {
  const char* Name;
  int FailError;  // what a write to this kind of device fails with when it is gone
  std::function<bool(Line&, int& farRead, int& farWrite, int (&extra)[2])> Open;
};

bool OpenTty(Line& line, int& farRead, int& farWrite, int (&extra)[2]) {
  int far = -1;
  int near = -1;
  if (openpty(&far, &near, nullptr, nullptr, nullptr) != 0) return false;
  extra[0] = near;
  farRead = farWrite = far;
  char name[128];
  if (ttyname_r(near, name, sizeof name) != 0) return false;
  return OpenTtyLineAt(name, line);
}

bool OpenSocket(Line& line, int& farRead, int& farWrite, int (&extra)[2]) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
  extra[0] = ends[0];
  farRead = farWrite = ends[1];
  return OpenSocketLine(ends[0], line);
}

bool OpenPipes(Line& line, int& farRead, int& farWrite, int (&extra)[2]) {
  int toDoor[2];
  int fromDoor[2];
  if (pipe(toDoor) != 0 || pipe(fromDoor) != 0) return false;
  extra[0] = toDoor[0];
  extra[1] = fromDoor[1];
  farWrite = toDoor[1];
  farRead = fromDoor[0];
  return OpenDescriptorLine(toDoor[0], fromDoor[1], line);
}

const Backend Backends[] = {
    {"tty", EIO, OpenTty},
    {"socket", EPIPE, OpenSocket},
    {"pipes", EIO, OpenPipes},
};

class OpenBackend {
 public:
  explicit OpenBackend(const Backend& backend) {
    EXPECT_TRUE(backend.Open(line_, farRead_, farWrite_, extra_)) << backend.Name;
  }
  ~OpenBackend() {
    ClearSeamFaults();
    if (line_.Ops != nullptr) line_.Ops->Close(line_.State);
    for (int descriptor : {farRead_, farWrite_, extra_[0], extra_[1]}) {
      if (descriptor >= 0) close(descriptor);
    }
  }
  OpenBackend(const OpenBackend&) = delete;
  OpenBackend& operator=(const OpenBackend&) = delete;

  // Offers the text as the UART does: what the device did not take is offered again, until
  // it is all taken or the line is gone. False when the line went.
  bool Transmit(std::string_view text) {
    for (int offers = 0; !text.empty() && offers < 1000; ++offers) {
      ssize_t taken = line_.Ops->Transmit(
          line_.State, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
      if (taken == LineGone) return false;
      text.remove_prefix(static_cast<std::size_t>(taken));
    }
    EXPECT_TRUE(text.empty()) << "the line never took the rest";
    return true;
  }
  // Receives until count bytes came, or the line is gone (nothing then).
  std::optional<std::string> Receive(std::size_t count) {
    std::string bytes;
    for (int tries = 0; bytes.size() < count && tries < 500; ++tries) {
      std::uint8_t buffer[64];
      ssize_t got = line_.Ops->Receive(line_.State, buffer, sizeof buffer);
      if (got == LineGone) return std::nullopt;
      bytes.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(got));
      if (got == 0) poll(nullptr, 0, 2);
    }
    return bytes;
  }
  std::string ReadFar() {
    std::string bytes;
    char buffer[4096];
    pollfd entry{farRead_, POLLIN, 0};
    while (poll(&entry, 1, 100) > 0 && (entry.revents & POLLIN)) {
      ssize_t count = read(farRead_, buffer, sizeof buffer);
      if (count <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }
  void WriteFar(std::string_view bytes) {
    ASSERT_EQ(write(farWrite_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  LineStatus Status() { return line_.Ops->ReadStatus(line_.State); }

 private:
  Line line_;
  int farRead_ = -1;
  int farWrite_ = -1;
  int extra_[2] = {-1, -1};
};

const std::string Chunks[] = {"\x1b[2J\x1b[1;1HTolvex ", "\xb3 pick 1 to 80 \xb3", "\r\n7 "};

TEST(LineFaults, AnInterruptedOrShortWriteLosesNothingAndSendsNothingTwice) {
  struct Case {
    int Nth;
    int Error;  // 0: short
    bool Repeats;
  };
  const Case cases[] = {
      {1, EINTR, false}, {2, EINTR, false}, {1, 0, false}, {2, 0, false}, {1, 0, true},
  };
  for (const Backend& backend : Backends) {
    for (const Case& c : cases) {
      OpenBackend line(backend);
      InjectSeamFault({SeamTarget::LineWrite, c.Nth, c.Error, c.Repeats, ""});
      std::string sent;
      for (const std::string& chunk : Chunks) {
        EXPECT_TRUE(line.Transmit(chunk)) << backend.Name;
        sent += chunk;
      }
      EXPECT_GE(SeamFaultsStruck(), 1) << backend.Name;
      EXPECT_EQ(line.ReadFar(), sent) << backend.Name << " write " << c.Nth << " error " << c.Error
                                      << (c.Repeats ? " every" : "");
      EXPECT_TRUE(line.Status().Carrier) << backend.Name;
    }
  }
}

TEST(LineFaults, AWriteThatFailsIsTheCarrierLostForGood) {
  for (const Backend& backend : Backends) {
    for (int nth : {1, 3}) {
      OpenBackend line(backend);
      InjectSeamFault({SeamTarget::LineWrite, nth, backend.FailError, false, ""});
      bool went = false;
      std::string before;
      for (const std::string& chunk : Chunks) {
        if (!line.Transmit(chunk)) {
          went = true;
          break;
        }
        before += chunk;
      }
      EXPECT_TRUE(went) << backend.Name << " write " << nth;
      EXPECT_EQ(line.ReadFar(), before) << backend.Name;
      ClearSeamFaults();
      // Gone for good, though the device itself would take bytes again.
      EXPECT_FALSE(line.Status().Carrier) << backend.Name;
      EXPECT_FALSE(line.Transmit("more")) << backend.Name;
      EXPECT_EQ(line.Receive(1), std::nullopt) << backend.Name;
    }
  }
}

TEST(LineFaults, AReadThatIsInterruptedOrShortLosesNoKeyAndOneThatFailsIsTheCarrierLost) {
  struct Case {
    int Error;
    bool Gone;
  };
  const Case cases[] = {{EINTR, false}, {0, false}, {EIO, true}};
  for (const Backend& backend : Backends) {
    for (const Case& c : cases) {
      OpenBackend line(backend);
      InjectSeamFault({SeamTarget::LineRead, 1, c.Error, false, ""});
      line.WriteFar("S12\r");
      std::optional<std::string> keys = line.Receive(4);
      if (c.Gone) {
        EXPECT_EQ(keys, std::nullopt) << backend.Name;
        EXPECT_FALSE(line.Status().Carrier) << backend.Name;
      } else {
        EXPECT_EQ(keys, "S12\r") << backend.Name << " error " << c.Error;
      }
    }
  }
}

}  // namespace
