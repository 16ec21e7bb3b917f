// Code page 437, the PC's character set, against Unicode: the table of all 256 characters and
// the conversions both ways. Literals in the source are written as UTF-8 and turned into code
// page 437 bytes at compile time with the _cp437 suffix, so that box art reads as itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Unicode code point of each code page 437 byte, the control range shown as the PC shows it.
extern const std::array<char32_t, 256> Cp437ToUnicode;

// The UTF-8 form of one code page 437 byte, as the sysop's terminal should show it.
std::string_view Cp437CharacterAsUtf8(std::uint8_t character);
// A code page 437 text as UTF-8.
std::string Cp437TextToUtf8(std::string_view cp437Text);
// The code page 437 byte of a code point, or -1 when the PC has no such character.
int UnicodeToCp437(char32_t codePoint);

namespace cp437_detail {

inline constexpr std::array<char32_t, 128> UpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// Literal text handed over as a template argument.
template <std::size_t N>
struct Utf8Literal {
  char Bytes[N] = {};
  consteval Utf8Literal(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) Bytes[i] = text[i];
  }
};

template <std::size_t N>
struct Cp437Literal {
  char Bytes[N] = {};
  std::size_t Size = 0;
};

consteval int EncodeUpper(char32_t codePoint) {
  for (int i = 0; i < 128; ++i) {
    if (UpperHalf[static_cast<std::size_t>(i)] == codePoint)
      return 128 + i;
  }
  return -1;
}

template <std::size_t N>
consteval Cp437Literal<N> ConvertLiteral(const Utf8Literal<N>& text) {
  Cp437Literal<N> out;
  std::size_t i = 0;
  while (i + 1 < N) {
    auto lead = static_cast<unsigned char>(text.Bytes[i]);
    char32_t codePoint = 0;
    std::size_t length = 1;
    if (lead < 0x80) {
      codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      codePoint = lead & 0x1F;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      codePoint = lead & 0x0F;
      length = 3;
    } else {
      throw "a literal holds a character that code page 437 does not have";
    }
    for (std::size_t k = 1; k < length; ++k) {
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(text.Bytes[i + k]) & 0x3F);
    }
    int byte = codePoint < 0x80 ? static_cast<int>(codePoint) : EncodeUpper(codePoint);
    if (byte < 0)
      throw "a literal holds a character that code page 437 does not have";
    out.Bytes[out.Size++] = static_cast<char>(byte);
    i += length;
  }
  return out;
}

template <Utf8Literal Text>
inline constexpr auto Converted = ConvertLiteral(Text);

}  // namespace cp437_detail

// "│ Tolvex │"_cp437 is the code page 437 form of the literal, kept in static storage.
template <cp437_detail::Utf8Literal Text>
consteval std::string_view operator""_cp437() {
  return std::string_view(cp437_detail::Converted<Text>.Bytes, cp437_detail::Converted<Text>.Size);
}
