// The key decoder under arbitrary bytes, as a hostile caller's terminal may send them. The first
// byte of an input chooses where the reads end; the rest are the bytes typed. Bytes read in
// pieces must give the same keys as read at once, and every key must be one the PC's keyboard
// gives: an extended key is a 0 and a scan code that the decoder knows.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

// The scan codes that follow a 0.
bool KnownScanCode(std::uint8_t code) {
  return code == 3 || code == 14 || code == 15 || (code >= 16 && code <= 50) ||
         (code >= 59 && code <= 68) || (code >= 71 && code <= 83) || (code >= 120 && code <= 131) ||
         code == 133 || code == 134;
}

std::vector<std::uint8_t> ReadAll(KeyDecoder& decoder) {
  std::vector<std::uint8_t> keys;
  while (decoder.KeyWaiting()) keys.push_back(decoder.ReadKey());
  return keys;
}

void CheckKeys(const std::vector<std::uint8_t>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != 0) continue;
    if (i + 1 == keys.size() || !KnownScanCode(keys[i + 1])) __builtin_trap();
    ++i;
  }
}

// The lengths of the reads: a small generator seeded by the input's first byte.
class ReadLengths {
 public:
  explicit ReadLengths(std::uint8_t seed) : state_(seed * 2654435761u + 1) {}
  std::size_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return 1 + (state_ >> 16) % 8;
  }

 private:
  std::uint32_t state_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  KeyDecoder whole;
  whole.Feed(bytes);
  whole.Timeout();

  KeyDecoder pieces;
  ReadLengths lengths(data[0]);
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length = lengths.Next();
    pieces.Feed(bytes.substr(at, length));
    at += length;
  }
  pieces.Timeout();

  std::vector<std::uint8_t> keys = ReadAll(whole);
  if (ReadAll(pieces) != keys) __builtin_trap();
  CheckKeys(keys);

  // The same reads with a pause after each: a sequence cut off by the pause ends there.
  KeyDecoder paused;
  ReadLengths pausedLengths(data[0]);
  std::vector<std::uint8_t> pausedKeys;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length = pausedLengths.Next();
    paused.Feed(bytes.substr(at, length));
    paused.Timeout();
    at += length;
  }
  CheckKeys(ReadAll(paused));
  return 0;
}
