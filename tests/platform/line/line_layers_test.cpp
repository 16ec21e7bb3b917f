// The line layers over a scripted device: telnet's offer first and its answers on their way,
// 0xFF doubled, UTF-8 out and in, both stacked as the options stack them, and bytes that a slow
// device did not take kept in order and bounded.
#include "platform/line/line_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/text/screen_model.h"
#include "tests/support/terminal_reader.h"

namespace {

// A device behind the layers: what the far side sent, what reached it, and how much it takes.
struct ScriptedDevice {
  std::string Incoming;        // bytes for the line to receive
  std::string Delivered;       // bytes the line transmitted
  std::size_t Room = 1 << 20;  // bytes it takes before it is full
  bool Gone = false;
  bool Closed = false;
  bool WantedInput = false;   // the last wait asked for input
  bool WantedOutput = false;  // the last wait asked for room
};

ScriptedDevice& Of(void* state) {
  return *static_cast<ScriptedDevice*>(state);
}

constexpr LineOps ScriptedOps = {
    [](void* state, std::uint8_t* buffer, std::size_t size) -> ssize_t {
      ScriptedDevice& device = Of(state);
      if (device.Gone) return LineGone;
      std::size_t count = std::min(size, device.Incoming.size());
      device.Incoming.copy(reinterpret_cast<char*>(buffer), count);
      device.Incoming.erase(0, count);
      return static_cast<ssize_t>(count);
    },
    [](void* state, const std::uint8_t* bytes, std::size_t size) -> ssize_t {
      ScriptedDevice& device = Of(state);
      if (device.Gone) return LineGone;
      std::size_t count = std::min(size, device.Room);
      device.Delivered.append(reinterpret_cast<const char*>(bytes), count);
      device.Room -= count;
      return static_cast<ssize_t>(count);
    },
    [](void*, unsigned, std::uint8_t) {},
    [](void*, bool, bool) {},
    [](void* state) {
      ScriptedDevice& device = Of(state);
      return LineStatus{!device.Gone, device.Room > 0};
    },
    [](void* state, LineWait*, int, bool wantInput, bool wantOutput, int*) {
      Of(state).WantedInput = wantInput;
      Of(state).WantedOutput = wantOutput;
      return 0;
    },
    [](void* state) { Of(state).Closed = true; },
};

class LineLayers : public testing::Test {
 protected:
  Line DeviceLine() { return Line{&ScriptedOps, &device_}; }

  ssize_t Send(Line& line, std::string_view bytes) {
    return line.Ops->Transmit(line.State, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              bytes.size());
  }
  // Everything the line gives now, as the UART takes it in reads of its size.
  std::string TakeAll(Line& line) {
    std::string data;
    std::uint8_t buffer[16];
    for (int reads = 0; reads < 1000; ++reads) {
      ssize_t count = line.Ops->Receive(line.State, buffer, sizeof buffer);
      if (count < 0) break;
      data.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(count));
      if (count == 0 && device_.Incoming.empty()) break;
    }
    return data;
  }

  ScriptedDevice device_;
};

const std::string Offer("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00", 15);

TEST_F(LineLayers, TelnetOffersCharacterModeBeforeTheFirstByte) {
  Line line = DeviceLine();
  AddTelnetLayer(line);
  EXPECT_EQ(Send(line, "Hi\xff"), 3);
  EXPECT_EQ(device_.Delivered, Offer + "Hi\xff\xff");
  line.Ops->Close(line.State);
  EXPECT_TRUE(device_.Closed);
}

TEST_F(LineLayers, TelnetAnswersAndFiltersWhatTheClientSends) {
  Line line = DeviceLine();
  AddTelnetLayer(line);
  const std::string terminalType("\xff\xfa\x18\x00xterm\xff\xf0", 11);
  device_.Incoming = std::string("\xff\xfd\x01\xff\xfd\x18s\r\0", 9) + terminalType + "7\r\n";
  EXPECT_EQ(TakeAll(line), "s\r7\r");
  // The offer, then the one answer owed: the door will not send a terminal type.
  EXPECT_EQ(device_.Delivered, Offer + "\xff\xfc\x18");
  line.Ops->Close(line.State);
}

TEST_F(LineLayers, TelnetHandsBinaryModeBackBeforeTheLineCloses) {
  Line line = DeviceLine();
  AddTelnetLayer(line);
  AddUtf8Layer(line);
  device_.Incoming =
      std::string("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfd\x00\xff\xfb\x00q", 16);
  EXPECT_EQ(TakeAll(line), "q");
  EXPECT_EQ(Send(line, "bye"), 3);
  // A device that takes the last bytes slowly still gets the hand-back after them, whole.
  device_.Room = 2;
  EXPECT_EQ(Send(line, "\xc4"), 1);
  device_.Room += 1 << 10;
  line.Ops->Close(line.State);
  EXPECT_TRUE(device_.Closed);
  EXPECT_EQ(device_.Delivered,
            Offer + "bye\xe2\x94\x80" + std::string("\xff\xfc\x00\xff\xfe\x00", 6));
}

TEST_F(LineLayers, Utf8GoesOutAsGlyphsAndComesInAsCodePage437) {
  Line line = DeviceLine();
  AddUtf8Layer(line);
  const std::string box = "\x1b[1;1H\xda\xc4\xbf\r\n\xb3\xdb\xb3";
  EXPECT_EQ(Send(line, box), static_cast<ssize_t>(box.size()));
  TerminalReader terminal;
  terminal.Feed(device_.Delivered);
  ScreenModel expected;
  expected.Feed(box);
  EXPECT_EQ(terminal.Screen().RowText(1, 1, 3), expected.RowText(1, 1, 3));
  EXPECT_EQ(terminal.Screen().RowText(2, 1, 3), expected.RowText(2, 1, 3));

  device_.Incoming = "\xc3\xa9s\xe2\x82\xac\xff";
  EXPECT_EQ(TakeAll(line), "\x82s");
  line.Ops->Close(line.State);
}

TEST_F(LineLayers, StackedAsTheOptionsStackThem) {
  Line line = DeviceLine();
  AddTelnetLayer(line);
  AddUtf8Layer(line);
  EXPECT_EQ(Send(line, "\xc4"), 1);
  EXPECT_EQ(device_.Delivered, Offer + "\xe2\x94\x80");
  // The telnet layer sees the far side first: a UTF-8 key split by a negotiation still
  // arrives whole.
  device_.Incoming = "\xc3\xff\xfb\x1f\xa9\r\n";
  EXPECT_EQ(TakeAll(line), "\x82\r");
  EXPECT_EQ(device_.Delivered.substr(Offer.size() + 3), "\xff\xfe\x1f");
  line.Ops->Close(line.State);
}

TEST_F(LineLayers, ASlowDeviceGetsEverythingInOrderAndHoldsBackTheUart) {
  Line line = DeviceLine();
  AddTelnetLayer(line);
  device_.Room = 4;
  EXPECT_EQ(Send(line, "ab"), 0);  // the offer alone fills the device
  EXPECT_FALSE(line.Ops->ReadStatus(line.State).ClearToSend);
  int waits = 0;
  LineWait entries[4];
  int timeout = -1;
  line.Ops->AddWaits(line.State, entries, 4, true, false, &timeout);
  EXPECT_TRUE(device_.WantedOutput);  // what waits asks for the device's room

  std::string sent;
  const std::string data =
      "board\xff"
      "chunks";
  std::size_t at = 0;
  while (at < data.size() && waits < 100) {
    device_.Room += 3;
    ++waits;
    ssize_t taken = Send(line, data.substr(at, 4));
    ASSERT_GE(taken, 0);
    at += static_cast<std::size_t>(taken);
  }
  for (int i = 0; i < 10; ++i) {
    device_.Room += 3;
    line.Ops->ReadStatus(line.State);
  }
  EXPECT_EQ(device_.Delivered, Offer +
                                   "board\xff\xff"
                                   "chunks");
  EXPECT_TRUE(line.Ops->ReadStatus(line.State).ClearToSend);
  line.Ops->Close(line.State);
}

// A peer that floods requests and takes no answers is held back: the device is no longer read
// or waited on for input while answers wait, and once it takes them again, every request read
// gets its answer and the data after the flood comes through.
TEST_F(LineLayers, TelnetStopsReadingWhileAnswersWaitAndAnswersEveryRequestOnceTheyGo) {
  Line line = DeviceLine();
  AddTelnetLayer(line);
  device_.Room = Offer.size();
  const std::string request("\xff\xfd\x05", 3);
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += request;
  device_.Incoming = flood + "q";
  EXPECT_EQ(TakeAll(line), "");
  EXPECT_GT(device_.Incoming.size(), flood.size() - 2048) << "the device was read on";
  LineWait entries[4];
  int timeout = -1;
  line.Ops->AddWaits(line.State, entries, 4, true, false, &timeout);
  EXPECT_FALSE(device_.WantedInput);
  EXPECT_TRUE(device_.WantedOutput);

  device_.Room = 1 << 20;
  EXPECT_EQ(TakeAll(line), "q");
  line.Ops->ReadStatus(line.State);
  std::string answers = device_.Delivered.substr(Offer.size());
  std::string expected;
  for (int i = 0; i < 2000; ++i) expected += "\xff\xfc\x05";
  EXPECT_TRUE(answers == expected) << answers.size() << " bytes of answers";
  line.Ops->AddWaits(line.State, entries, 4, true, false, &timeout);
  EXPECT_TRUE(device_.WantedInput);
  line.Ops->Close(line.State);
}

TEST_F(LineLayers, ADeviceThatIsGoneIsGoneThroughTheLayers) {
  Line line = DeviceLine();
  AddTelnetLayer(line);
  AddUtf8Layer(line);
  device_.Gone = true;
  EXPECT_EQ(Send(line, "x"), LineGone);
  std::uint8_t buffer[16];
  EXPECT_EQ(line.Ops->Receive(line.State, buffer, sizeof buffer), LineGone);
  EXPECT_FALSE(line.Ops->ReadStatus(line.State).Carrier);
  line.Ops->Close(line.State);
  EXPECT_TRUE(device_.Closed);
}

}  // namespace
