// The caller's line as the door stacks it (telnet next to the device, UTF-8 above it, or either
// alone) under any bytes a peer can send, while the far end reads what the door sends slowly or
// not at all. The door keeps offering a screenful as the UART does. Whatever arrives, the heap
// that the layers hold stays within the line's memory bound; the caller's data is never more
// than the bytes that came; and a wait asks for the device's input only when the next service
// will read it, so that a waiting door never spins.
//
// The input: the first byte chooses the layers and how much the far end takes at a time (most
// often nothing), the second where the peer's bytes are split; the rest is what the peer sends,
// over and over as a flood sends it, so that a short input is a long stream.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_platform.h"
#include "platform/line/line_layers.h"

namespace {

// The UART takes this much from the line at a time and offers at most its wire.
constexpr std::size_t UartReadSize = 512;
constexpr std::size_t UartWireSize = 8192;
// The README's bound for what the door holds for its line; the UART's wire is part of it.
constexpr std::int64_t LineMemoryBound = 128 * 1024 - static_cast<std::int64_t>(UartWireSize);
// The peer's bytes arrive this many times in a row.
constexpr int Repeats = 32;

// Heap bytes allocated and not yet freed, and the most there were since the last reset. They are
// signed: freeing blocks allocated before the hooks were installed takes them below zero, where
// an unsigned count would wrap and hide a peak above it.
std::atomic<std::int64_t> LiveBytes{0};
std::atomic<std::int64_t> PeakBytes{0};

void CountAllocation(const volatile void*, std::size_t size) {
  const auto bytes = static_cast<std::int64_t>(size);
  std::int64_t live = LiveBytes.fetch_add(bytes) + bytes;
  std::int64_t peak = PeakBytes.load();
  while (live > peak && !PeakBytes.compare_exchange_weak(peak, live)) {
  }
}

void CountFree(const volatile void* pointer) {
  LiveBytes.fetch_sub(
      static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer))));
}

// The device under the layers: the peer's bytes in chunks, a far end that reads at most Intake
// bytes between two services, and what the last wait asked of it.
struct FarEnd {
  std::string Incoming;
  std::size_t At = 0;  // how much of it the line has read
  std::size_t Chunk = 1;
  std::size_t Intake = 0;
  std::size_t Room = 0;  // what the far end still takes before the next service
  bool WantedInput = false;
  bool Read = false;  // Receive was called since the last wait
  bool Gone = false;  // hung up, so that closing waits for nothing
};

FarEnd& Of(void* state) {
  return *static_cast<FarEnd*>(state);
}

constexpr LineOps FarEndOps = {
    [](void* state, std::uint8_t* buffer, std::size_t size) -> ssize_t {
      FarEnd& end = Of(state);
      end.Read = true;
      std::size_t count = std::min({size, end.Chunk, end.Incoming.size() - end.At});
      std::copy_n(end.Incoming.data() + end.At, count, buffer);
      end.At += count;
      return static_cast<ssize_t>(count);
    },
    [](void* state, const std::uint8_t*, std::size_t size) -> ssize_t {
      FarEnd& end = Of(state);
      if (end.Gone) return LineGone;
      std::size_t count = std::min(size, end.Room);
      end.Room -= count;
      return static_cast<ssize_t>(count);
    },
    [](void*, unsigned, std::uint8_t) {},
    [](void*, bool, bool) {},
    [](void*) {
      return LineStatus{true, true};
    },
    [](void* state, LineWait*, int, bool wantInput, bool, int*) {
      Of(state).WantedInput = wantInput;
      Of(state).Read = false;
      return 0;
    },
    [](void*) {},
};

// A screenful as the door sends it: colours, box characters, and 0xFF, which telnet doubles.
std::string Screenful() {
  std::string screen;
  while (screen.size() < UartWireSize) screen += "\x1b[0;1;33;44m\xda\xc4\xbf\xb3\xdb\xff Keno ";
  screen.resize(UartWireSize);
  return screen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const std::string screen = Screenful();
  FarEnd end;
  for (int time = 0; time < Repeats; ++time) end.Incoming += InputText(data + 2, size - 2);
  end.Chunk = 16 + data[1] % (UartReadSize - 15);
  // The far end reads nothing in half the inputs, else a little at a time.
  end.Intake = (data[0] >> 2) % 2 == 0 ? 0 : (data[0] >> 3) % 64;
  const bool telnet = (data[0] & 1) || !(data[0] & 2);
  const bool utf8 = data[0] & 2;

  const std::int64_t before = LiveBytes.load();
  PeakBytes.store(before);
  Line line{&FarEndOps, &end};
  if (telnet) AddTelnetLayer(line);
  if (utf8) AddUtf8Layer(line);

  std::size_t offered = 0;
  std::size_t received = 0;
  std::uint8_t buffer[UartReadSize];
  // Enough services for every byte to arrive, and then some with nothing new.
  const std::size_t services = 2 * (end.Incoming.size() / end.Chunk + 1) + 16;
  for (std::size_t service = 0; service < services; ++service) {
    end.Room = end.Intake;
    LineWait entries[4];
    int timeout = -1;
    line.Ops->AddWaits(line.State, entries, 4, true, true, &timeout);
    const bool wanted = end.WantedInput && end.At < end.Incoming.size();
    ssize_t count = line.Ops->Receive(line.State, buffer, sizeof buffer);
    Require(count >= 0);
    received += static_cast<std::size_t>(count);
    // Input that the wait asked for is read at the next service, or the wait would spin.
    if (wanted) Require(end.Read);
    ssize_t taken = line.Ops->Transmit(
        line.State, reinterpret_cast<const std::uint8_t*>(screen.data()) + offered % screen.size(),
        screen.size() - offered % screen.size());
    Require(taken >= 0);
    offered += static_cast<std::size_t>(taken);
    line.Ops->ReadStatus(line.State);
    Require(PeakBytes.load() - before <= LineMemoryBound);
  }
  Require(received <= end.Incoming.size());
  end.Gone = true;
  line.Ops->Close(line.State);
  return 0;
}
