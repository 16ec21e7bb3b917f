// The threads under a blocking device and the events that the wait watches. Both buffers are
// bounded, so that a far side that never reads holds the door back through its own line, and
// one that floods it waits in the system's buffer.
#include "platform/line/windows/line_pump.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr std::size_t PumpBound = 4096;
// The most the end of a line waits for the writer to hand over what the UART sent.
constexpr auto DrainLimit = std::chrono::milliseconds(2000);

}  // namespace

class LinePump {
 public:
  PumpCall Read;
  PumpWriteCall Write;
  std::mutex Guard;
  std::condition_variable Changed;
  std::string In;
  std::string Out;
  bool InEnded = false;  // the device's stream ended or failed
  bool OutFailed = false;
  bool Stopped = false;
  bool Writing = false;  // the writer holds bytes it took from Out
  // Manual-reset events for the wait: bytes or the end to read, room to write, the end alone.
  HANDLE InReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE Room = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE Ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  ~LinePump() {
    CloseHandle(InReady);
    CloseHandle(Room);
    CloseHandle(Ended);
  }

  bool Gone() const { return OutFailed || (InEnded && In.empty()); }
  void ShowEnd() {
    if (InEnded || OutFailed) SetEvent(Ended);
    if (Gone()) SetEvent(InReady);
  }
};

namespace {

void ReadForever(std::shared_ptr<LinePump> pump) {
  std::uint8_t buffer[1024];
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(pump->Guard);
      pump->Changed.wait(hold, [&] { return pump->Stopped || pump->In.size() < PumpBound; });
      if (pump->Stopped) return;
    }
    std::ptrdiff_t got = pump->Read(buffer, sizeof buffer);
    std::lock_guard<std::mutex> hold(pump->Guard);
    if (got <= 0) {
      pump->InEnded = true;
      pump->ShowEnd();
      pump->Changed.notify_all();
      return;
    }
    pump->In.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    SetEvent(pump->InReady);
  }
}

void WriteForever(std::shared_ptr<LinePump> pump) {
  for (;;) {
    std::string chunk;
    {
      std::unique_lock<std::mutex> hold(pump->Guard);
      pump->Changed.wait(hold, [&] { return pump->Stopped || !pump->Out.empty(); });
      if (pump->Out.empty()) return;
      chunk = pump->Out;
      pump->Writing = true;
    }
    std::size_t done = 0;
    bool failed = false;
    while (done < chunk.size()) {
      std::ptrdiff_t put = pump->Write(reinterpret_cast<const std::uint8_t*>(chunk.data()) + done,
                                       chunk.size() - done);
      if (put <= 0) {
        failed = true;
        break;
      }
      done += static_cast<std::size_t>(put);
    }
    std::lock_guard<std::mutex> hold(pump->Guard);
    pump->Writing = false;
    pump->Out.erase(0, done);
    if (failed) {
      pump->OutFailed = true;
      pump->Out.clear();
      pump->ShowEnd();
    }
    if (pump->Out.size() < PumpBound) SetEvent(pump->Room);
    pump->Changed.notify_all();
    if (failed) return;
  }
}

}  // namespace

std::shared_ptr<LinePump> StartLinePump(PumpCall read, PumpWriteCall write) {
  auto pump = std::make_shared<LinePump>();
  pump->Read = std::move(read);
  pump->Write = std::move(write);
  // The threads outlive the line when the device never answers again: a blocked read ends
  // with the process.
  std::thread(ReadForever, pump).detach();
  std::thread(WriteForever, pump).detach();
  return pump;
}

std::ptrdiff_t PumpReceive(LinePump& pump, std::uint8_t* buffer, std::size_t size) {
  std::lock_guard<std::mutex> hold(pump.Guard);
  if (pump.Gone()) return LineGone;
  std::size_t count = std::min(size, pump.In.size());
  std::copy_n(pump.In.begin(), count, buffer);
  pump.In.erase(0, count);
  if (pump.In.empty() && !pump.InEnded) ResetEvent(pump.InReady);
  pump.Changed.notify_all();
  return static_cast<std::ptrdiff_t>(count);
}

std::ptrdiff_t PumpTransmit(LinePump& pump, const std::uint8_t* bytes, std::size_t size) {
  std::lock_guard<std::mutex> hold(pump.Guard);
  if (pump.OutFailed || pump.Gone()) return LineGone;
  std::size_t count = std::min(size, PumpBound - std::min(PumpBound, pump.Out.size()));
  pump.Out.append(reinterpret_cast<const char*>(bytes), count);
  if (pump.Out.size() >= PumpBound) ResetEvent(pump.Room);
  pump.Changed.notify_all();
  return static_cast<std::ptrdiff_t>(count);
}

bool PumpAlive(LinePump& pump) {
  std::lock_guard<std::mutex> hold(pump.Guard);
  return !pump.Gone();
}

bool PumpHasRoom(LinePump& pump) {
  std::lock_guard<std::mutex> hold(pump.Guard);
  return pump.Out.size() < PumpBound;
}

int PumpAddWaits(LinePump& pump, LineWait* entries, int max, bool wantInput, bool wantOutput) {
  if (max < 2) return 0;
  entries[0] = {reinterpret_cast<std::intptr_t>(wantInput ? pump.InReady : pump.Ended), true,
                false};
  if (!wantOutput) return 1;
  entries[1] = {reinterpret_cast<std::intptr_t>(pump.Room), false, true};
  return 2;
}

void PumpHangUp(LinePump& pump) {
  std::lock_guard<std::mutex> hold(pump.Guard);
  pump.InEnded = true;
  pump.In.clear();
  pump.ShowEnd();
}

void StopLinePump(LinePump& pump) {
  std::unique_lock<std::mutex> hold(pump.Guard);
  pump.Changed.wait_for(hold, DrainLimit,
                        [&] { return pump.OutFailed || (pump.Out.empty() && !pump.Writing); });
  pump.Stopped = true;
  pump.Changed.notify_all();
}
