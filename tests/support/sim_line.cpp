// The scripted serial line.
#include "tests/support/sim_line.h"

#include <algorithm>
#include <deque>

namespace {

struct LineEvent {
  enum class Kind { Bytes, Carrier, ClearToSend, Room };
  std::int64_t AtMs;
  Kind What;
  std::string Bytes;
  bool On = false;
  std::size_t Room = 0;  // with Kind::Room: bytes the far end reads
};

struct SimLineState {
  int Port = 0;  // the COM port with the device, 0 for none
  const std::int64_t* NowMs = nullptr;
  std::deque<LineEvent> Events;  // in time order
  std::string Incoming;          // arrived and not yet taken by the UART
  bool Carrier = true;
  bool ClearToSend = true;
  bool Failed = false;
  std::optional<std::size_t> Intake;
  std::optional<std::size_t> Room;  // a far end that reads only so much more, if set
  std::string Output;
  int Writes = 0;
  std::vector<std::pair<unsigned, std::uint8_t>> Formats;
  std::vector<std::pair<bool, bool>> ModemControl;
  bool Opened = false;
  bool Closed = false;
};

SimLineState Sim;

std::int64_t Now() {
  return Sim.NowMs != nullptr ? *Sim.NowMs : 0;
}

void ApplyDueEvents() {
  while (!Sim.Events.empty() && Sim.Events.front().AtMs <= Now()) {
    const LineEvent& event = Sim.Events.front();
    switch (event.What) {
      case LineEvent::Kind::Bytes:
        Sim.Incoming += event.Bytes;
        break;
      case LineEvent::Kind::Carrier:
        Sim.Carrier = event.On;
        break;
      case LineEvent::Kind::ClearToSend:
        Sim.ClearToSend = event.On;
        break;
      case LineEvent::Kind::Room:
        Sim.Room = Sim.Room.value_or(0) + event.Room;
        break;
    }
    Sim.Events.pop_front();
  }
}

void Schedule(LineEvent event) {
  // A later script never overtakes an earlier one.
  if (!Sim.Events.empty()) event.AtMs = std::max(event.AtMs, Sim.Events.back().AtMs);
  Sim.Events.push_back(std::move(event));
}

ssize_t SimReceive(void*, std::uint8_t* buffer, std::size_t size) {
  if (Sim.Failed) return LineGone;
  ApplyDueEvents();
  std::size_t count = std::min(size, Sim.Incoming.size());
  std::copy_n(Sim.Incoming.begin(), count, buffer);
  Sim.Incoming.erase(0, count);
  return static_cast<ssize_t>(count);
}

ssize_t SimTransmit(void*, const std::uint8_t* bytes, std::size_t size) {
  if (Sim.Failed) return LineGone;
  // A far end that has read by now has room, whether or not anything was read here first.
  ApplyDueEvents();
  std::size_t count = Sim.Intake ? std::min(size, *Sim.Intake) : size;
  if (Sim.Room) {
    count = std::min(count, *Sim.Room);
    *Sim.Room -= count;
  }
  if (count == 0) return 0;
  Sim.Output.append(reinterpret_cast<const char*>(bytes), count);
  ++Sim.Writes;
  return static_cast<ssize_t>(count);
}

void SimSetFormat(void*, unsigned divisor, std::uint8_t lineControl) {
  Sim.Formats.emplace_back(divisor, lineControl);
}

void SimSetModemControl(void*, bool dataTerminalReady, bool requestToSend) {
  Sim.ModemControl.emplace_back(dataTerminalReady, requestToSend);
}

LineStatus SimReadStatus(void*) {
  ApplyDueEvents();
  LineStatus status;
  status.Carrier = Sim.Carrier && !Sim.Failed;
  status.ClearToSend = Sim.ClearToSend && !Sim.Failed;
  return status;
}

int SimAddWaits(void*, LineWait*, int, bool, bool, int*) {
  return 0;  // the simulated clock wakes the halts at the line's moments
}

void SimClose(void*) {
  Sim.Closed = true;
}

constexpr LineOps SimOps = {SimReceive,    SimTransmit, SimSetFormat, SimSetModemControl,
                            SimReadStatus, SimAddWaits, SimClose};

}  // namespace

void AttachSimLine(int port) {
  Sim.Port = port;
}

void SimLineSend(std::string_view bytes) {
  SimLineSendAfter(0, bytes);
}

void SimLineSendAfter(std::int64_t milliseconds, std::string_view bytes) {
  Schedule({Now() + milliseconds, LineEvent::Kind::Bytes, std::string(bytes)});
}

void SetSimCarrier(bool on, std::int64_t afterMs) {
  Schedule({Now() + afterMs, LineEvent::Kind::Carrier, {}, on});
}

void SetSimClearToSend(bool on, std::int64_t afterMs) {
  Schedule({Now() + afterMs, LineEvent::Kind::ClearToSend, {}, on});
}

void SetSimLineIntake(std::optional<std::size_t> bytesPerOffer) {
  Sim.Intake = bytesPerOffer;
}

void StopSimFarEndReading() {
  Sim.Room = 0;
}

void SimFarEndReadsAfter(std::int64_t milliseconds, std::size_t bytes) {
  Schedule({Now() + milliseconds, LineEvent::Kind::Room, {}, false, bytes});
}

void FailSimLine() {
  Sim.Failed = true;
}

const std::string& SimLineOutput() {
  return Sim.Output;
}

ScreenModel SimLineScreen() {
  ScreenModel screen;
  screen.Feed(Sim.Output);
  return screen;
}

int SimLineWriteCount() {
  return Sim.Writes;
}

const std::vector<std::pair<unsigned, std::uint8_t>>& SimLineFormats() {
  return Sim.Formats;
}

const std::vector<std::pair<bool, bool>>& SimLineModemControl() {
  return Sim.ModemControl;
}

bool SimLineOpened() {
  return Sim.Opened;
}
bool SimLineClosed() {
  return Sim.Closed;
}

void ResetSimLine() {
  const std::int64_t* clock = Sim.NowMs;
  Sim = SimLineState();
  Sim.NowMs = clock;
}

void SetSimLineClock(const std::int64_t* nowMs) {
  Sim.NowMs = nowMs;
}

bool OpenSimLine(int port, Line& line) {
  if (port != Sim.Port) return false;
  Sim.Opened = true;
  line.Ops = &SimOps;
  line.State = nullptr;
  return true;
}

std::optional<std::int64_t> NextSimLineEvent() {
  if (Sim.Events.empty()) return std::nullopt;
  return Sim.Events.front().AtMs;
}
