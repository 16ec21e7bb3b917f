// The serial driver against the emulated UART over a scripted line: open results, the
// registers after open and close, divisors and formats, the rings at their limits, CTS flow
// control, and the port given back when the program ends by a fatal error.
#include "door/serial/com_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/pc_bus.h"
#include "platform/seam/platform.h"
#include "tests/support/sim_line.h"
#include "tests/support/sim_platform.h"

namespace {

constexpr std::uint16_t Com2 = 0x2F8;
constexpr std::uint16_t PicMask = 0x21;
constexpr std::uint8_t Irq3Bit = 0x08;
constexpr std::uint8_t Com2Vector = 0x0B;

void MarkerHandler() {}

std::uint16_t Open(std::uint16_t port) {
  std::uint16_t result = 99;
  ComOpen(port, result);
  return result;
}

std::uint16_t DivisorOf(std::uint16_t base) {
  std::uint8_t lcr = PortIn(base + 3);
  PortOut(base + 3, lcr | 0x80);
  std::uint16_t divisor = static_cast<std::uint16_t>(PortIn(base) | (PortIn(base + 1) << 8));
  PortOut(base + 3, lcr);
  return divisor;
}

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartSimulation();
    AttachSimLine(2);
  }
  void TearDown() override { ComClose(); }
};

TEST_F(ComPortTest, OpenResults) {
  EXPECT_EQ(Open(0), 1);
  EXPECT_EQ(Open(5), 1);
  EXPECT_EQ(Open(1), 2);  // no device behind COM1: no UART answers there
  EXPECT_FALSE(ComCarrier());
  EXPECT_TRUE(ComRxEmpty());
  EXPECT_FALSE(ComTxFull());
  EXPECT_EQ(Open(2), 0);
  EXPECT_TRUE(ComCarrier());
  EXPECT_EQ(Open(2), 3);
  EXPECT_EQ(Open(4), 3);
  // Closed again, a port may be opened anew.
  ComClose();
  EXPECT_FALSE(ComCarrier());
  EXPECT_EQ(Open(2), 0);
}

TEST_F(ComPortTest, OpenTakesOverThePortAndCloseGivesItBack) {
  for (std::uint8_t mcrBefore : {std::uint8_t{0x00}, std::uint8_t{0x03}}) {
    StartSimulation();
    AttachSimLine(2);
    PortOut(Com2 + 4, mcrBefore);
    PortOut(Com2 + 1, 0x04);
    PortOut(PicMask, 0xFF);
    SetInterruptVector(Com2Vector, MarkerHandler);

    ASSERT_EQ(Open(2), 0);
    EXPECT_EQ(PortIn(Com2 + 1), 0x09);                    // IER: received data, modem status
    EXPECT_EQ(PortIn(Com2 + 4), 0x0A | (mcrBefore & 1));  // RTS, OUT2, DTR as it was
    EXPECT_EQ(PortIn(Com2 + 3), 0x03);                    // 8 bits, no parity, DLAB clear
    EXPECT_EQ(PortIn(PicMask), 0xFF & ~Irq3Bit);
    EXPECT_NE(GetInterruptVector(Com2Vector), MarkerHandler);
    // The handler in the vector is the driver's: a byte on the line reaches the ring.
    SimLineSend("k");
    ServiceSerialLines();
    EXPECT_EQ(ComGetChar(), 'k');

    PortOut(PicMask, 0x10);  // another program's mask bits change meanwhile
    ComClose();
    EXPECT_EQ(PortIn(Com2 + 1), 0x04);
    EXPECT_EQ(PortIn(Com2 + 4), mcrBefore);
    EXPECT_EQ(PortIn(PicMask), 0x10 | Irq3Bit);  // its own bit as found, the others as now
    EXPECT_EQ(GetInterruptVector(Com2Vector), MarkerHandler);
  }
}

TEST_F(ComPortTest, BaudRatesGiveTheirDivisors) {
  // On a closed port nothing is written: the device is not even opened.
  ComSetBaud(2400);
  ComSetLine(1, 2);
  EXPECT_FALSE(SimLineOpened());

  ASSERT_EQ(Open(2), 0);
  // Rates above 65535 fit too; past the UART's clock, the fastest divisor is the most it does.
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {
      {0, 57600}, {1, 57600}, {2, 57600}, {1200, 96}, {2400, 48},  {9600, 12},
      {19200, 6}, {38400, 3}, {65535, 1}, {57600, 2}, {115200, 1}, {230400, 1},
  };
  for (const auto& [rate, divisor] : cases) {
    ComSetBaud(rate);
    EXPECT_EQ(DivisorOf(Com2), divisor) << rate;
    ASSERT_FALSE(SimLineFormats().empty());
    EXPECT_EQ(SimLineFormats().back().first, divisor) << rate;
    EXPECT_EQ(PortIn(Com2 + 3) & 0x80, 0) << "DLAB left set";
  }
}

TEST_F(ComPortTest, LineKindsGiveTheirLineControl) {
  ASSERT_EQ(Open(2), 0);
  struct Case {
    std::uint8_t Kind, StopBits, Lcr;
  };
  const Case cases[] = {{0, 1, 0x03}, {1, 1, 0x1A}, {2, 1, 0x0A}, {3, 1, 0x3A}, {4, 1, 0x2A},
                        {1, 2, 0x1E}, {0, 2, 0x07}, {0, 0, 0x03}, {9, 1, 0x03}};
  for (bool breakOn : {false, true}) {
    for (const Case& c : cases) {
      PortOut(Com2 + 3, breakOn ? 0x43 : 0x03);
      ComSetLine(c.Kind, c.StopBits);
      std::uint8_t expected = c.Lcr | (breakOn ? 0x40 : 0);
      EXPECT_EQ(PortIn(Com2 + 3), expected) << int{c.Kind} << "," << int{c.StopBits};
      // The device keeps the format it was found with until the UART's changes.
      std::uint8_t device = SimLineFormats().empty() ? 0x03 : SimLineFormats().back().second;
      EXPECT_EQ(device, expected);
    }
  }
}

TEST_F(ComPortTest, AFullReceiveRingDropsWhatComesAfterAndKeepsWhatItHolds) {
  ASSERT_EQ(Open(2), 0);
  std::string bytes;
  for (int i = 0; i < 130; ++i) bytes += static_cast<char>(i);
  SimLineSend(bytes);
  ServiceSerialLines();
  for (int i = 0; i < 128; ++i) {
    ASSERT_FALSE(ComRxEmpty()) << i;
    EXPECT_EQ(ComGetChar(), static_cast<char>(i));
  }
  EXPECT_TRUE(ComRxEmpty());
  EXPECT_EQ(ComGetChar(), 0);
  // The ring goes on from where it wrapped.
  SimLineSend("xy");
  ServiceSerialLines();
  EXPECT_EQ(ComGetChar(), 'x');
  EXPECT_EQ(ComGetChar(), 'y');
  ComResetRx();
  SimLineSend("z");
  ServiceSerialLines();
  ComResetRx();
  EXPECT_TRUE(ComRxEmpty());
}

TEST_F(ComPortTest, WithCtsOffTheSeventeenthCharacterWaitsUntilCtsRises) {
  ASSERT_EQ(Open(2), 0);
  SetSimClearToSend(false);
  ServiceSerialLines();
  for (char c = 'a'; c < 'a' + 16; ++c) ComPutChar(c);
  EXPECT_TRUE(ComTxFull());
  ServiceSerialLines();
  EXPECT_EQ(SimLineOutput(), "");

  SetSimClearToSend(true, 5000);
  ComPutChar('q');
  EXPECT_EQ(SimElapsedMs(), 5000);
  ServiceSerialLines();
  EXPECT_EQ(SimLineOutput(), "abcdefghijklmnopq");
  EXPECT_FALSE(ComTxFull());
}

TEST_F(ComPortTest, CtsFallingStopsSendingUntilItRisesAgain) {
  ASSERT_EQ(Open(2), 0);
  ComPutString("before");
  ServiceSerialLines();
  EXPECT_EQ(SimLineOutput(), "before");

  SetSimClearToSend(false);
  ServiceSerialLines();
  ComPutString("held");
  ServiceSerialLines();
  EXPECT_EQ(SimLineOutput(), "before");

  SetSimClearToSend(true, 1000);
  Delay(1000);
  EXPECT_EQ(SimLineOutput(), "beforeheld");
}

TEST_F(ComPortTest, CtsHeldOffForGoodStallsSendingInsteadOfWaitingForEver) {
  ASSERT_EQ(Open(2), 0);
  SetSimClearToSend(false);
  ServiceSerialLines();
  ComPutString(std::string(40, 'x'));
  // One wait of the stall time; after it, what is sent is dropped without waiting.
  EXPECT_EQ(SimElapsedMs(), ComStallSeconds * 1000);
  ComPutString(std::string(200, 'y'));
  EXPECT_EQ(SimElapsedMs(), ComStallSeconds * 1000);
  // When CTS comes back, sending resumes with what the ring held.
  SetSimClearToSend(true);
  ServiceSerialLines();
  EXPECT_EQ(SimLineOutput(), std::string(16, 'x'));
  ComPutString("z");
  ServiceSerialLines();
  EXPECT_EQ(SimLineOutput(), std::string(16, 'x') + "z");
}

// A caller who does not read holds the ring full; the sysop's key ends the wait once the ring
// has not moved for the patience time, and stays for the door to read. Without a key the wait
// is the stall time's.
struct SysopKeyCase {
  std::int64_t KeyAtMs;
  std::int64_t EndsAtMs;
};
class ComPortSysopKey : public ComPortTest, public ::testing::WithParamInterface<SysopKeyCase> {};

TEST_P(ComPortSysopKey, EndsTheWaitOfARingThatDoesNotMove) {
  ASSERT_EQ(Open(2), 0);
  SetSimClearToSend(false);
  ServiceSerialLines();
  TypeKeysAfter(GetParam().KeyAtMs, "x");
  ComPutString(std::string(40, 'x'));
  EXPECT_EQ(SimElapsedMs(), GetParam().EndsAtMs);
  EXPECT_EQ(KeyWaiting(), GetParam().KeyAtMs <= GetParam().EndsAtMs);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ComPortSysopKey,
    ::testing::Values(SysopKeyCase{0, ComKeyPatienceSeconds * 1000}, SysopKeyCase{5000, 5000},
                      SysopKeyCase{ComStallSeconds * 1000 + 1, ComStallSeconds * 1000}));

// A caller who reads a byte now and then, well within the stall time each, holds the door no
// longer than one who reads none: the stall counts from when the full ring last sent a ring's
// worth.
TEST_F(ComPortTest, ACallerWhoReadsAByteNowAndThenStallsSendingAsOneWhoReadsNone) {
  ASSERT_EQ(Open(2), 0);
  StopSimFarEndReading();
  for (int second = 20; second <= 200; second += 20) SimFarEndReadsAfter(second * 1000, 1);
  // The UART's wire and the ring fill first; the rest waits.
  ComPutString(std::string(8192 + 16 + 40, 'x'));
  EXPECT_EQ(SimElapsedMs(), ComStallSeconds * 1000);
}

TEST_F(ComPortTest, ALostCarrierEndsTheWaitOfAFullRing) {
  ASSERT_EQ(Open(2), 0);
  SetSimClearToSend(false);
  ServiceSerialLines();
  SetSimCarrier(false, 3000);
  ComPutString(std::string(20, 'x'));
  EXPECT_EQ(SimElapsedMs(), 3000);
  EXPECT_FALSE(ComCarrier());
}

// A screen starts on its way at once, its first burst in one write, and the rest gathers
// behind it for one more; a short answer such as an echo leaves whole at the halt after it.
TEST_F(ComPortTest, WhatIsSentBackToBackReachesTheDeviceInTwoWritesAndAnEchoInOne) {
  ASSERT_EQ(Open(2), 0);
  std::string screen(4000, '#');
  ComPutString(screen);
  EXPECT_EQ(SimLineWriteCount(), 1);
  EXPECT_EQ(SimLineOutput(), screen.substr(0, 64));
  Halt();
  EXPECT_EQ(SimLineWriteCount(), 2);
  EXPECT_EQ(SimLineOutput(), screen);
  ComPutString("\x1b[1;33;47m\x1b[22;17H7");
  EXPECT_EQ(SimLineWriteCount(), 2);
  Halt();
  EXPECT_EQ(SimLineWriteCount(), 3);
  EXPECT_EQ(SimLineOutput(), screen + "\x1b[1;33;47m\x1b[22;17H7");
}

// A wait for a key services the line, so a byte can reach the receive ring after the program
// found it empty and before it halts: that halt must not sleep past the byte, as a PC's HLT
// would not past its next timer tick. With nothing more arriving, the halt after it sleeps.
TEST_F(ComPortTest, AByteTakenInJustBeforeAHaltEndsItAtOnce) {
  ASSERT_EQ(Open(2), 0);
  Halt();
  ASSERT_TRUE(ComRxEmpty());
  SimLineSend("h");
  ServiceSerialLines();
  ASSERT_FALSE(ComRxEmpty());
  std::int64_t before = SimElapsedMs();
  Halt();
  EXPECT_EQ(SimElapsedMs(), before);
  Halt();
  EXPECT_GT(SimElapsedMs(), before);
  EXPECT_EQ(ComGetChar(), 'h');
}

TEST_F(ComPortTest, ADeviceThatTakesLittleAtATimeGetsEverythingInOrder) {
  ASSERT_EQ(Open(2), 0);
  SetSimLineIntake(7);
  std::string text;
  for (int i = 0; i < 9000; ++i) text += static_cast<char>('a' + i % 26);
  ComPutString(text);
  for (int halts = 0; halts < 5000 && SimLineOutput().size() < text.size(); ++halts) Halt();
  EXPECT_EQ(SimLineOutput(), text);
}

TEST_F(ComPortTest, AFatalErrorStillGivesThePortBack) {
  SetInterruptVector(Com2Vector, MarkerHandler);
  PortOut(PicMask, 0xB8);
  int code = RunProgram([] {
    ComInstallExitHandler();
    ASSERT_EQ(Open(2), 0);
    ComSetBaud(2400);
    ReportFileError(EIO, "tolvex.dat");
  });
  EXPECT_EQ(code, EIO);
  EXPECT_EQ(PortIn(Com2 + 1), 0x00);
  EXPECT_EQ(PortIn(Com2 + 4), 0x03);
  EXPECT_EQ(PortIn(PicMask), 0xB8);
  EXPECT_EQ(GetInterruptVector(Com2Vector), MarkerHandler);
  // The rate set while the program ran stays, as on the PC; the device itself is put back as
  // it was found and closed.
  EXPECT_EQ(DivisorOf(Com2), 48);
  EXPECT_TRUE(SimLineClosed());
  EXPECT_FALSE(ComCarrier());
}

}  // namespace
