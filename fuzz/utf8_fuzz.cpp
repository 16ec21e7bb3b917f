// The caller's line in UTF-8 under any bytes: the input's first byte chooses where the reads
// are split, the rest is what arrives. Split or whole, the keys are the same and no more than
// the bytes; and any code page 437 text the door sends in UTF-8 decodes back to what the PC
// shows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_platform.h"
#include "platform/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes = InputText(data + 1, size - 1);

  Utf8LineDecoder whole;
  std::string wholeKeys = whole.Decode(bytes);
  Utf8LineDecoder pieces;
  std::string pieceKeys;
  std::size_t step = 1 + data[0] % 5;
  for (std::size_t at = 0; at < bytes.size(); at += step)
    pieceKeys += pieces.Decode(bytes.substr(at, step));
  Require(pieceKeys == wholeKeys);
  Require(wholeKeys.size() <= bytes.size());

  // NUL has no glyph of its own: the PC shows it as a blank, and so it is sent.
  std::string shown(bytes);
  std::replace(shown.begin(), shown.end(), '\0', ' ');
  Utf8LineDecoder roundTrip;
  Require(roundTrip.Decode(EncodeLineUtf8(bytes)) == shown);
  return 0;
}
