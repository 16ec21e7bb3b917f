// UTF-8 on the door's edges: characters assembled from bytes that may come split across reads
// (the sysop's keys, a caller's keys), and the caller's line for terminals that speak UTF-8
// rather than code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Utf8Assembler {
 public:
  // Takes one byte: the code point of the character it completes, or -1 when it completes none
  // (more bytes are due, or the bytes are no valid UTF-8 and are dropped). A byte that breaks a
  // begun character off drops that character and starts afresh.
  int Take(std::uint8_t byte);
  // A character is begun and waits for its next byte.
  bool Begun() const { return continuationsLeft_ > 0; }
  void Reset() { continuationsLeft_ = 0; }

 private:
  char32_t codePoint_ = 0;         // the character being assembled
  int continuationsLeft_ = 0;      // continuation bytes still to come
  char32_t minimumCodePoint_ = 0;  // below this the form was overlong
};

// The door's code page 437 text as a UTF-8 terminal shows it: each character as its glyph, the
// control bytes that an ANSI terminal acts on (ESC, BEL, BS, TAB, LF, CR) as they are.
std::string EncodeLineUtf8(std::string_view cp437Text);

// The caller's UTF-8 keys as the door's code page 437 bytes. Characters that code page 437 has
// no place for, and bytes that are no valid UTF-8, are dropped: a stray byte must not become a
// key the caller never pressed.
class Utf8LineDecoder {
 public:
  std::string Decode(std::string_view bytes);

 private:
  Utf8Assembler assembler_;
};
