// The caller's socket on Windows as Winsock takes it, which is how Windows itself hands a door
// its caller: a loopback connection made in the test, its accepted end opened as the door opens
// the handle that DOOR32.SYS names. Under Wine an inherited socket reaches the door through the
// file calls instead (the end-to-end tests); here send and recv carry the bytes.
#include <winsock2.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line/handed_line.h"
#include "platform/line/serial_line.h"

namespace {

// Generous, so that a loaded machine does not fail a test; a passing test never waits it out.
constexpr DWORD PatienceMs = 15000;

class SocketLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data{};
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    caller_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    door_ = accept(listener, nullptr, nullptr);
    closesocket(listener);
    ASSERT_NE(door_, INVALID_SOCKET);
  }

  void TearDown() override {
    if (line_.Ops != nullptr) line_.Ops->Close(line_.State);
    if (caller_ != INVALID_SOCKET) closesocket(caller_);
    if (door_ != INVALID_SOCKET) closesocket(door_);
    WSACleanup();
  }

  // Waits on the line as the door's wait does, until it has bytes or the patience runs out.
  std::string ReceiveFromLine(std::size_t wanted) {
    std::string got;
    DWORD start = GetTickCount();
    while (got.size() < wanted && GetTickCount() - start < PatienceMs) {
      std::array<std::uint8_t, 256> buffer{};
      std::ptrdiff_t count = line_.Ops->Receive(line_.State, buffer.data(), buffer.size());
      if (count < 0) {
        ADD_FAILURE() << "the line went while bytes were expected";
        break;
      }
      got.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(count));
      if (count == 0) WaitForTheLine(true);
    }
    return got;
  }

  void WaitForTheLine(bool input) {
    std::array<LineWait, 4> waits{};
    int timeout = 100;
    int count = line_.Ops->AddWaits(line_.State, waits.data(), static_cast<int>(waits.size()),
                                    input, !input, &timeout);
    std::array<HANDLE, 4> handles{};
    for (int at = 0; at < count; ++at)
      handles[static_cast<std::size_t>(at)] =
          reinterpret_cast<HANDLE>(waits[static_cast<std::size_t>(at)].Handle);
    if (count > 0)
      WaitForMultipleObjects(static_cast<DWORD>(count), handles.data(), FALSE,
                             static_cast<DWORD>(timeout));
    else
      Sleep(static_cast<DWORD>(timeout));
  }

  std::string ReceiveAtCaller(std::size_t wanted) {
    std::string got;
    DWORD timeout = PatienceMs;
    setsockopt(caller_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);
    while (got.size() < wanted) {
      char buffer[256];
      int count = recv(caller_, buffer, sizeof buffer, 0);
      if (count <= 0) break;
      got.append(buffer, static_cast<std::size_t>(count));
    }
    return got;
  }

  SOCKET caller_ = INVALID_SOCKET;
  SOCKET door_ = INVALID_SOCKET;
  Line line_;
};

TEST_F(SocketLineTest, BytesGoBothWaysThroughWinsock) {
  ASSERT_TRUE(DescriptorIsSocket(static_cast<int>(door_)));
  ASSERT_TRUE(OpenSocketLine(static_cast<int>(door_), line_));
  EXPECT_TRUE(line_.Ops->ReadStatus(line_.State).Carrier);

  // Every byte value, as the board's code page 437 and the telnet layer's 255 need.
  std::string all;
  for (int value = 0; value < 256; ++value) all += static_cast<char>(value);
  std::string_view left = all;
  DWORD start = GetTickCount();
  while (!left.empty() && GetTickCount() - start < PatienceMs) {
    std::ptrdiff_t taken = line_.Ops->Transmit(
        line_.State, reinterpret_cast<const std::uint8_t*>(left.data()), left.size());
    ASSERT_GE(taken, 0);
    left.remove_prefix(static_cast<std::size_t>(taken));
    if (!left.empty()) WaitForTheLine(false);
  }
  EXPECT_EQ(ReceiveAtCaller(all.size()), all);

  const std::string keys = "s1\r\x1b[A";
  ASSERT_EQ(send(caller_, keys.data(), static_cast<int>(keys.size()), 0),
            static_cast<int>(keys.size()));
  EXPECT_EQ(ReceiveFromLine(keys.size()), keys);
}

// The caller hanging up is the carrier lost, and closing the line leaves the host's socket open:
// the host closes it when the door has ended.
TEST_F(SocketLineTest, TheCallersHangUpIsTheCarrierLostAndTheHostsSocketStaysOpen) {
  ASSERT_TRUE(OpenSocketLine(static_cast<int>(door_), line_));
  closesocket(caller_);
  caller_ = INVALID_SOCKET;
  DWORD start = GetTickCount();
  while (line_.Ops->ReadStatus(line_.State).Carrier && GetTickCount() - start < PatienceMs)
    WaitForTheLine(true);
  EXPECT_FALSE(line_.Ops->ReadStatus(line_.State).Carrier);
  std::array<std::uint8_t, 16> buffer{};
  EXPECT_EQ(line_.Ops->Receive(line_.State, buffer.data(), buffer.size()), LineGone);

  line_.Ops->Close(line_.State);
  line_ = Line{};
  int type = 0;
  int size = sizeof type;
  EXPECT_EQ(getsockopt(door_, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), 0)
      << "the door closed the host's socket";
  EXPECT_EQ(type, SOCK_STREAM);
}

TEST_F(SocketLineTest, AHandleThatIsNoSocketIsNoSocketLine) {
  HANDLE file = CreateFileA("NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  int handle = static_cast<int>(reinterpret_cast<std::intptr_t>(file));
  EXPECT_FALSE(DescriptorIsSocket(handle));
  Line line;
  EXPECT_FALSE(OpenSocketLine(handle, line));
  CloseHandle(file);
}

}  // namespace
