// UTF-8 assembly and the caller's line in UTF-8, on the one code page 437 table.
#include "platform/text/utf8.h"

#include "platform/text/cp437.h"

int Utf8Assembler::Take(std::uint8_t byte) {
  if (continuationsLeft_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      // Each continuation byte adds six low bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      if (--continuationsLeft_ > 0) return -1;
      // The range can only be judged once the character is complete: E0 80 AF gives 0x2F, below
      // the 0x800 minimum, and is dropped, as are surrogates and values past 0x10FFFF.
      bool valid = codePoint_ >= minimumCodePoint_ && codePoint_ <= 0x10FFFF &&
                   (codePoint_ < 0xD800 || codePoint_ > 0xDFFF);
      return valid ? static_cast<int>(codePoint_) : -1;
    }
    // The breaking byte is not lost but judged below as a first byte: C3 41 yields 'A'.
    continuationsLeft_ = 0;
  }
  if (byte < 0x80) return byte;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (byte >= 0xC2 && byte <= 0xDF) {
    codePoint_ = byte & 0x1F;
    continuationsLeft_ = 1;
    minimumCodePoint_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    codePoint_ = byte & 0x0F;
    continuationsLeft_ = 2;
    minimumCodePoint_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    codePoint_ = byte & 0x07;
    continuationsLeft_ = 3;
    minimumCodePoint_ = 0x10000;
  }
  // Any other byte begins no UTF-8 character and is dropped.
  return -1;
}

std::string EncodeLineUtf8(std::string_view cp437Text) {
  std::string text;
  text.reserve(cp437Text.size());
  for (char character : cp437Text) {
    switch (character) {
      case '\x1b':
      case '\a':
      case '\b':
      case '\t':
      case '\n':
      case '\r':
        text += character;
        break;
      default:
        text += Cp437CharacterAsUtf8(static_cast<std::uint8_t>(character));
        break;
    }
  }
  return text;
}

std::string Utf8LineDecoder::Decode(std::string_view bytes) {
  std::string keys;
  for (char byte : bytes) {
    // The assembler outlives the call, so a character split between two calls is completed by the
    // second.
    int codePoint = assembler_.Take(static_cast<std::uint8_t>(byte));
    if (codePoint < 0) continue;
    int character = UnicodeToCp437(static_cast<char32_t>(codePoint));
    if (character >= 0) keys += static_cast<char>(character);
  }
  return keys;
}
