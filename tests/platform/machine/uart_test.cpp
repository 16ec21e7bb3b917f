// The emulated 8250 and 8259 as a program that drives their ports sees them, over the scripted
// line: a port without a device, the IIR's priorities, the gates of an interrupt (IER, OUT2,
// the PIC's mask, the interrupt flag, the end of interrupt), and the divisor, format and modem
// lines reaching the device. The UART keeps what its registers show between changes, so the
// IIR, LSR and MSR are followed through every change that must move them: IER written back and
// forth around THR writes, a byte arriving while THR empty is pending, the modem lines, the
// divisor latch, the edges the PIC sees (also from two UARTs on one IRQ), its mask and the end
// of interrupt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/pc_bus.h"
#include "platform/seam/platform.h"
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

// With the interrupt flag clear the bus takes a quicker way to the ports; it must lead to the
// same places.
TEST_F(UartTest, PortsBesideTheUartsAndThePicDoNotAnswer) {
  for (bool flagClear : {false, true}) {
    if (flagClear) DisableInterrupts();
    for (std::uint16_t port :
         {0x00, 0x22, 0x80, 0x2E0, 0x2F0, 0x300, 0x3E0, 0x3F0, 0x400, 0xFFFF}) {
      PortOut(port, 0x0F);
      EXPECT_EQ(PortIn(port), 0xFF) << port << (flagClear ? " with the flag clear" : "");
    }
    EXPECT_EQ(PortIn(Ier), 0x00) << "COM1 took a write meant for nobody";
    EXPECT_EQ(PortIn(0x21), 0xB8) << "the PIC took a write meant for nobody";
    PortOut(0x21, 0xA8);
    EXPECT_EQ(PortIn(0x21), 0xA8);
    PortOut(0x21, 0xB8);
    EnableInterrupts();
  }
}

TEST_F(UartTest, IirFollowsTheTransmitterThroughIerChangesAndThrWrites) {
  PortOut(Ier, 0x02);
  EXPECT_EQ(PortIn(Iir), 0x02) << "enabled while THR is empty";
  EXPECT_EQ(PortIn(Iir), 0x01) << "taken back by the IIR read";
  PortOut(Ier, 0x02);
  EXPECT_EQ(PortIn(Iir), 0x01) << "written again with the interrupt already on";
  PortOut(Ier, 0x00);
  PortOut(Ier, 0x02);
  EXPECT_EQ(PortIn(Iir), 0x02) << "IER written to 0 and back while THR is empty";
  PortOut(Data, 'a');
  PortOut(Ier, 0x01);
  EXPECT_EQ(PortIn(Iir), 0x01) << "pending after the THR write, but disabled";
  EXPECT_EQ(PortIn(Lsr) & 0x60, 0x20) << "THR empty, the transmitter busy";
  PortOut(Ier, 0x03);
  EXPECT_EQ(PortIn(Iir), 0x02) << "shown again once enabled";
  EXPECT_EQ(PortIn(Iir), 0x01);
  PortOut(Data, 'b');
  EXPECT_EQ(PortIn(Iir), 0x02) << "every THR write makes it empty again";
  ServiceSerialLines();
  EXPECT_EQ(PortIn(Lsr) & 0x60, 0x60) << "the device took everything";
  EXPECT_EQ(SimLineOutput(), "ab");
}

// What is sent on an idle wire gathers until a burst of 64 bytes is on it: a shorter answer
// reaches the device whole, in one write, at the next service; a longer text is offered as its
// burst is complete, and what follows gathers for the service. The transmitter shows busy
// until the service.
TEST_F(UartTest, AnIdleWireOffersItsFirstBurstAtOnceAndAShortAnswerWhole) {
  const std::string burst(64, 'b');
  for (std::size_t sent = 0; sent + 1 < burst.size(); ++sent) PortOut(Data, 'b');
  EXPECT_EQ(SimLineWriteCount(), 0);
  EXPECT_EQ(PortIn(Lsr) & 0x60, 0x20);
  PortOut(Data, 'b');
  EXPECT_EQ(SimLineOutput(), burst) << "offered with its last byte";
  PortOut(Data, 'c');
  PortOut(Data, 'd');
  EXPECT_EQ(SimLineWriteCount(), 1);
  EXPECT_EQ(PortIn(Lsr) & 0x60, 0x20);
  ServiceSerialLines();
  EXPECT_EQ(SimLineOutput(), burst + "cd");
  EXPECT_EQ(SimLineWriteCount(), 2);
  EXPECT_EQ(PortIn(Lsr) & 0x60, 0x60);
  // Idle again after the service: a short answer waits for the next one and leaves whole.
  for (char byte : std::string("\x1b[22;17H7")) PortOut(Data, static_cast<std::uint8_t>(byte));
  EXPECT_EQ(SimLineWriteCount(), 2);
  ServiceSerialLines();
  EXPECT_EQ(SimLineOutput(), burst + "cd\x1b[22;17H7");
  EXPECT_EQ(SimLineWriteCount(), 3);
  // A device that takes nothing now leaves the bytes on the wire for a later service.
  StopSimFarEndReading();
  PortOut(Data, 'e');
  PortOut(Data, 'f');
  ServiceSerialLines();
  EXPECT_EQ(PortIn(Lsr) & 0x60, 0x20);
  SimFarEndReadsAfter(0, 2);
  ServiceSerialLines();
  EXPECT_EQ(SimLineOutput(), burst + "cd\x1b[22;17H7ef");
}

// A far end that stopped reading and has read again by the time the burst is complete takes
// it at once, though nothing was read from the line or its status meanwhile.
TEST_F(UartTest, AFarEndThatReadsAgainTakesTheNextBurstAtOnce) {
  PortOut(Data, 'a');
  ServiceSerialLines();
  ASSERT_EQ(SimLineOutput(), "a");
  StopSimFarEndReading();
  SimFarEndReadsAfter(0, 64);
  const std::string burst(64, 'b');
  for (char byte : burst) PortOut(Data, static_cast<std::uint8_t>(byte));
  EXPECT_EQ(SimLineOutput(), "a" + burst);
}

TEST_F(UartTest, AByteReceivedWhileThrEmptyIsPendingComesFirstAndTheTransmitterWaits) {
  PortOut(Ier, 0x03);
  PortOut(Data, 'a');
  SimLineSend("xy");
  ServiceSerialLines();
  EXPECT_EQ(PortIn(Lsr) & 0x01, 0x01);
  EXPECT_EQ(PortIn(Iir), 0x04);
  EXPECT_EQ(PortIn(Iir), 0x04) << "an IIR read takes back only THR empty";
  EXPECT_EQ(PortIn(Data), 'x');
  EXPECT_EQ(PortIn(Iir), 0x04) << "the next byte came into RBR";
  EXPECT_EQ(PortIn(Data), 'y');
  EXPECT_EQ(PortIn(Lsr) & 0x01, 0x00);
  EXPECT_EQ(PortIn(Iir), 0x02) << "THR empty was kept meanwhile";
  EXPECT_EQ(PortIn(Iir), 0x01);
}

TEST_F(UartTest, ModemLineChangesAreShownUntilMsrIsRead) {
  PortOut(Ier, 0x00);  // the first touch opens the device, with its lines as they are
  SetSimClearToSend(false);
  ServiceSerialLines();
  EXPECT_EQ(PortIn(Iir), 0x01) << "arisen, but not enabled";
  PortOut(Ier, 0x08);
  EXPECT_EQ(PortIn(Iir), 0x00) << "shown once enabled";
  EXPECT_EQ(PortIn(Iir), 0x00) << "an IIR read does not take it back";
  EXPECT_EQ(PortIn(Msr), 0xA1) << "carrier and DSR, CTS off and changed";
  EXPECT_EQ(PortIn(Iir), 0x01);
  EXPECT_EQ(PortIn(Msr), 0xA0);
  SetSimClearToSend(true);
  SetSimCarrier(false);
  ServiceSerialLines();
  EXPECT_EQ(PortIn(Iir), 0x00);
  EXPECT_EQ(PortIn(Msr), 0x1B) << "CTS on; CTS, DSR and the carrier changed";
  EXPECT_EQ(PortIn(Iir), 0x01);
  ServiceSerialLines();
  EXPECT_EQ(PortIn(Iir), 0x01) << "lines that stay as they are change nothing";
}

TEST_F(UartTest, WritesWithTheDivisorLatchSetLeaveThrAndIerAlone) {
  PortOut(Ier, 0x02);
  EXPECT_EQ(PortIn(Iir), 0x02);
  EXPECT_EQ(PortIn(Iir), 0x01);
  PortOut(Lcr, 0x83);
  PortOut(Data, 0x0C);
  PortOut(Ier, 0x00);
  EXPECT_EQ(PortIn(Data), 0x0C);
  EXPECT_EQ(PortIn(Ier), 0x00);
  EXPECT_EQ(PortIn(Iir), 0x01) << "no byte was sent";
  PortOut(Lcr, 0x03);
  EXPECT_EQ(PortIn(Ier), 0x02) << "IER as it was";
  PortOut(Data, 'q');
  EXPECT_EQ(PortIn(Iir), 0x02);
  ServiceSerialLines();
  EXPECT_EQ(SimLineOutput(), "q");
}

// An interrupt whose cause stays (a byte the handler leaves in RBR) is not delivered again
// until its output falls and rises, by either of its gates.
TEST_F(UartTest, TheOutputRaisesTheIrqAgainOnlyAfterItFell) {
  struct Gate {
    std::uint16_t Port;
    std::uint8_t Shut, Open;
  };
  for (Gate gate : {Gate{Ier, 0x00, 0x01}, Gate{Mcr, 0x03, 0x0B}}) {
    SetUp();
    SetInterruptVector(Irq4Vector, CountingHandler);
    PortOut(0x21, 0x00);
    PortOut(Mcr, 0x0B);
    PortOut(Ier, 0x01);
    SimLineSend("1");
    ServiceSerialLines();
    ASSERT_EQ(Seen.size(), 1u) << gate.Port;
    ServiceSerialLines();
    PortIn(Lsr);
    EXPECT_EQ(Seen.size(), 1u) << gate.Port << ": the output stayed up";
    PortOut(gate.Port, gate.Shut);
    EXPECT_EQ(PortIn(0x20) & 0x10, 0) << gate.Port;
    EXPECT_EQ(Seen.size(), 1u) << gate.Port;
    PortOut(gate.Port, gate.Open);
    EXPECT_EQ(Seen, (std::vector<std::uint8_t>{0x04, 0x04})) << gate.Port;
  }
}

TEST_F(UartTest, ARequestLatchedWhileMaskedIsDeliveredOnceAtTheUnmask) {
  SetInterruptVector(Irq4Vector, CountingHandler);
  PortOut(Mcr, 0x08);
  PortOut(Ier, 0x01);
  SimLineSend("1");
  ServiceSerialLines();
  EXPECT_TRUE(Seen.empty());
  EXPECT_EQ(PortIn(0x20) & 0x10, 0x10) << "the IRR holds the request";
  PortIn(Data);  // the cause goes, the latched edge stays
  PortOut(0x21, 0x00);
  EXPECT_EQ(Seen, (std::vector<std::uint8_t>{0x01})) << "the handler finds nothing pending";
  EXPECT_EQ(PortIn(0x20) & 0x10, 0);
  PortOut(0x21, 0x00);
  EXPECT_EQ(Seen.size(), 1u);
}

// The driver's way with every byte: the handler writes THR, which is empty again at once, so a
// new request comes while the first is in service; it is delivered after the end of interrupt.
bool HandlerWrote = false;
void WritingHandler() {
  std::uint8_t iir = PortIn(Iir);
  Seen.push_back(iir);
  if (iir == 0x02 && !HandlerWrote) {
    PortOut(Data, 'z');
    HandlerWrote = true;
  }
  PortOut(0x20, 0x20);
}

TEST_F(UartTest, ARequestThatRisesInServiceComesAfterTheEndOfInterrupt) {
  HandlerWrote = false;
  SetInterruptVector(Irq4Vector, WritingHandler);
  PortOut(0x21, 0x00);
  PortOut(Mcr, 0x08);
  DisableInterrupts();
  PortOut(Ier, 0x02);
  EXPECT_TRUE(Seen.empty());
  EnableInterrupts();
  EXPECT_EQ(Seen, (std::vector<std::uint8_t>{0x02, 0x02}));
  EXPECT_EQ(PortIn(Iir), 0x01);
  EXPECT_EQ(DeliveredInterrupts(), 2u);
}

/*
** Two UARTs on one IRQ: COM1 and COM3 share IRQ 4.
*/
ssize_t QuietReceive(void*, std::uint8_t*, std::size_t) {
  return 0;
}
ssize_t QuietTransmit(void*, const std::uint8_t*, std::size_t size) {
  return static_cast<ssize_t>(size);
}
void QuietSetFormat(void*, unsigned, std::uint8_t) {}
void QuietSetModemControl(void*, bool, bool) {}
LineStatus QuietStatus(void*) {
  return LineStatus{true, true};
}
int QuietWaits(void*, LineWait*, int, bool, bool, int*) {
  return 0;
}
void QuietClose(void*) {}
constexpr LineOps QuietOps = {QuietReceive, QuietTransmit, QuietSetFormat, QuietSetModemControl,
                              QuietStatus,  QuietWaits,    QuietClose};
// A device that takes everything and says nothing, behind COM1 and COM3.
bool OpenQuietLine(int port, Line& line) {
  if (port != 1 && port != 3) return false;
  line.Ops = &QuietOps;
  return true;
}

int Entries = 0;
void EntryCountingHandler() {
  ++Entries;
  PortOut(0x20, 0x20);
}

TEST_F(UartTest, TwoUartsOnOneIrqRaiseItTogether) {
  constexpr std::uint16_t Com3Ier = 0x3E9, Com3Mcr = 0x3EC;
  ResetMachine(OpenQuietLine);
  Entries = 0;
  SetInterruptVector(Irq4Vector, EntryCountingHandler);
  // IRQ 3 stays masked, so that a request on it would wait in the request register.
  PortOut(0x21, 0x08);
  PortOut(Mcr, 0x08);
  PortOut(Com3Mcr, 0x08);
  PortOut(Ier, 0x02);  // COM1 raises IRQ 4, and its cause stays
  EXPECT_EQ(Entries, 1);
  PortOut(Com3Ier, 0x02);
  EXPECT_EQ(Entries, 1) << "IRQ 4 was up already: no edge";
  PortOut(Ier, 0x00);
  PortOut(Ier, 0x02);
  EXPECT_EQ(Entries, 1) << "COM3 held IRQ 4 up meanwhile";
  PortOut(Ier, 0x00);
  PortOut(Com3Ier, 0x00);
  EXPECT_EQ(PortIn(0x20) & 0x10, 0);
  PortOut(Com3Ier, 0x02);
  EXPECT_EQ(Entries, 2) << "IRQ 4 fell with both and rose with COM3";
  // COM2's IRQ 3 is apart: no device behind it, nothing rises.
  EXPECT_EQ(PortIn(0x2F9), 0xFF);
  EXPECT_EQ(PortIn(0x20) & 0x08, 0);
}

}  // namespace
