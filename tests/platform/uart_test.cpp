// The emulated 8250 and 8259 as a program that drives their ports sees them, over the scripted
// line: a port without a device, the IIR's priorities, the gates of an interrupt (IER, OUT2,
// the PIC's mask, the interrupt flag, the end of interrupt), and the divisor, format and modem
// lines reaching the device.
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"
#include "platform/pc_bus.h"
#include "platform/platform.h"
#include "tests/support/sim_line.h"
#include "tests/support/sim_platform.h"

namespace {

constexpr std::uint16_t Com1 = 0x3F8;
constexpr std::uint16_t Data = Com1, Ier = Com1 + 1, Iir = Com1 + 2, Lcr = Com1 + 3, Mcr = Com1 + 4,
                        Lsr = Com1 + 5, Msr = Com1 + 6;
constexpr std::uint8_t Irq4Vector = 0x0C;

std::vector<std::uint8_t> Seen;  // what the test handler found in IIR, per entry
bool HandlerEndsInterrupt = true;

void CountingHandler() {
  Seen.push_back(PortIn(Iir));
  if (HandlerEndsInterrupt) PortOut(0x20, 0x20);
}

class UartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartSimulation();
    AttachSimLine(1);
    Seen.clear();
    HandlerEndsInterrupt = true;
  }
};

TEST_F(UartTest, APortWithoutADeviceDoesNotAnswer) {
  for (std::uint16_t base : {0x2F8, 0x3E8, 0x2E8}) {
    PortOut(base + 1, 0x00);
    for (int offset = 0; offset < 8; ++offset)
      EXPECT_EQ(PortIn(static_cast<std::uint16_t>(base + offset)), 0xFF) << base << "+" << offset;
  }
  // The device behind COM1 answers, and COM1 has no scratch register.
  EXPECT_EQ(PortIn(Ier), 0x00);
  EXPECT_EQ(PortIn(Com1 + 7), 0xFF);
}

TEST_F(UartTest, IirGivesTheCausesInTheirOrderAndEachIsClearedByItsOwnRead) {
  PortOut(Ier, 0x0F);
  SimLineSend("a");
  SetSimCarrier(false);
  ServiceSerialLines();
  EXPECT_EQ(PortIn(Lsr) & 0x61, 0x61);  // data ready, THR and transmitter empty
  EXPECT_EQ(PortIn(Iir), 0x04);         // received data first
  EXPECT_EQ(PortIn(Data), 'a');
  EXPECT_EQ(PortIn(Iir), 0x02);  // then THR empty, which this read clears
  EXPECT_EQ(PortIn(Iir), 0x00);  // then the modem status
  std::uint8_t msr = PortIn(Msr);
  EXPECT_EQ(msr & 0x80, 0);     // no carrier
  EXPECT_EQ(msr & 0x08, 0x08);  // and that it changed
  EXPECT_EQ(PortIn(Msr) & 0x0F, 0);
  EXPECT_EQ(PortIn(Iir), 0x01);
  // A byte written to THR makes it empty again at once, and that is a cause again.
  PortOut(Data, 'b');
  EXPECT_EQ(PortIn(Iir), 0x02);
}

TEST_F(UartTest, AnInterruptNeedsIerOut2TheMaskBitAndTheInterruptFlag) {
  SetInterruptVector(Irq4Vector, CountingHandler);
  PortOut(Ier, 0x01);
  SimLineSend("x");
  ServiceSerialLines();
  EXPECT_TRUE(Seen.empty()) << "OUT2 is off";
  PortOut(Mcr, 0x08);
  EXPECT_TRUE(Seen.empty()) << "IRQ 4 is masked";
  DisableInterrupts();
  PortOut(0x21, PortIn(0x21) & ~0x10);
  EXPECT_TRUE(Seen.empty()) << "interrupts are disabled";
  EnableInterrupts();  // the pending interrupt fires at the STI
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0], 0x04);
}

TEST_F(UartTest, WithoutAnEndOfInterruptTheIrqIsNotDeliveredAgain) {
  SetInterruptVector(Irq4Vector, CountingHandler);
  HandlerEndsInterrupt = false;
  PortOut(0x21, 0x00);
  PortOut(Mcr, 0x08);
  PortOut(Ier, 0x01);
  SimLineSend("1");
  ServiceSerialLines();
  ASSERT_EQ(Seen.size(), 1u);
  PortIn(Data);
  SimLineSend("2");
  ServiceSerialLines();
  EXPECT_EQ(Seen.size(), 1u);
  PortOut(0x20, 0x20);
  EXPECT_EQ(Seen.size(), 2u);
}

TEST_F(UartTest, TheDivisorAndFormatReachTheDeviceOnceDlabIsCleared) {
  PortOut(Lcr, 0x83);
  PortOut(Data, 0x30);
  PortOut(Ier, 0x00);
  EXPECT_TRUE(SimLineFormats().empty());
  PortOut(Lcr, 0x1A);
  ASSERT_EQ(SimLineFormats().size(), 1u);
  EXPECT_EQ(SimLineFormats()[0], (std::pair<unsigned, std::uint8_t>(48, 0x1A)));
  PortOut(Lcr, 0x1A);  // nothing changed: nothing to tell the device
  EXPECT_EQ(SimLineFormats().size(), 1u);
}

TEST_F(UartTest, DtrAndRtsReachTheDeviceWhenTheyChange) {
  PortOut(Mcr, 0x0B);  // OUT2 on, DTR and RTS as they were
  EXPECT_TRUE(SimLineModemControl().empty());
  PortOut(Mcr, 0x0A);
  PortOut(Mcr, 0x00);
  EXPECT_EQ(SimLineModemControl(),
            (std::vector<std::pair<bool, bool>>{{false, true}, {false, false}}));
}

TEST_F(UartTest, ADeviceThatFailsLosesItsCarrierAndTakesNothingMore) {
  EXPECT_EQ(PortIn(Msr) & 0x90, 0x90);
  FailSimLine();
  ServiceSerialLines();
  EXPECT_EQ(PortIn(Msr) & 0x90, 0x00);
  EXPECT_TRUE(SerialLineHungUp());
  PortOut(Data, 'z');
  ServiceSerialLines();
  EXPECT_EQ(SimLineOutput(), "");
}

}  // namespace
