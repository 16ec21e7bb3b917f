// Code page 437, the PC's character set, against Unicode: the table of all 256 characters and
// the conversions both ways. Literals in the source are written as UTF-8 and turned into code
// page 437 bytes at compile time with the _cp437 suffix, so that box art reads as itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Unicode code point of each code page 437 byte. The control range shows the glyphs that the
// PC's video hardware draws for those bytes; 00 is drawn as a blank.
inline constexpr std::array<char32_t, 256> Cp437ToUnicode = {
    0x0000,  // 00 null, shown as a blank
    0x263A,  // 01 ☺ white smiling face
    0x263B,  // 02 ☻ black smiling face
    0x2665,  // 03 ♥ black heart suit
    0x2666,  // 04 ♦ black diamond suit
    0x2663,  // 05 ♣ black club suit
    0x2660,  // 06 ♠ black spade suit
    0x2022,  // 07 • bullet
    0x25D8,  // 08 ◘ inverse bullet
    0x25CB,  // 09 ○ white circle
    0x25D9,  // 0A ◙ inverse white circle
    0x2642,  // 0B ♂ male sign
    0x2640,  // 0C ♀ female sign
    0x266A,  // 0D ♪ eighth note
    0x266B,  // 0E ♫ beamed eighth notes
    0x263C,  // 0F ☼ white sun with rays
    0x25BA,  // 10 ► black right-pointing pointer
    0x25C4,  // 11 ◄ black left-pointing pointer
    0x2195,  // 12 ↕ up down arrow
    0x203C,  // 13 ‼ double exclamation mark
    0x00B6,  // 14 ¶ pilcrow sign
    0x00A7,  // 15 § section sign
    0x25AC,  // 16 ▬ black rectangle
    0x21A8,  // 17 ↨ up down arrow with base
    0x2191,  // 18 ↑ upwards arrow
    0x2193,  // 19 ↓ downwards arrow
    0x2192,  // 1A → rightwards arrow
    0x2190,  // 1B ← leftwards arrow
    0x221F,  // 1C ∟ right angle
    0x2194,  // 1D ↔ left right arrow
    0x25B2,  // 1E ▲ black up-pointing triangle
    0x25BC,  // 1F ▼ black down-pointing triangle
    0x0020,  // 20 space
    0x0021,  // 21 ! exclamation mark
    0x0022,  // 22 " quotation mark
    0x0023,  // 23 # number sign
    0x0024,  // 24 $ dollar sign
    0x0025,  // 25 % percent sign
    0x0026,  // 26 & ampersand
    0x0027,  // 27 ' apostrophe
    0x0028,  // 28 ( left parenthesis
    0x0029,  // 29 ) right parenthesis
    0x002A,  // 2A * asterisk
    0x002B,  // 2B + plus sign
    0x002C,  // 2C , comma
    0x002D,  // 2D - hyphen-minus
    0x002E,  // 2E . full stop
    0x002F,  // 2F / solidus
    0x0030,  // 30 0 digit zero
    0x0031,  // 31 1 digit one
    0x0032,  // 32 2 digit two
    0x0033,  // 33 3 digit three
    0x0034,  // 34 4 digit four
    0x0035,  // 35 5 digit five
    0x0036,  // 36 6 digit six
    0x0037,  // 37 7 digit seven
    0x0038,  // 38 8 digit eight
    0x0039,  // 39 9 digit nine
    0x003A,  // 3A : colon
    0x003B,  // 3B ; semicolon
    0x003C,  // 3C < less-than sign
    0x003D,  // 3D = equals sign
    0x003E,  // 3E > greater-than sign
    0x003F,  // 3F ? question mark
    0x0040,  // 40 @ commercial at
    0x0041,  // 41 A latin capital letter a
    0x0042,  // 42 B latin capital letter b
    0x0043,  // 43 C latin capital letter c
    0x0044,  // 44 D latin capital letter d
    0x0045,  // 45 E latin capital letter e
    0x0046,  // 46 F latin capital letter f
    0x0047,  // 47 G latin capital letter g
    0x0048,  // 48 H latin capital letter h
    0x0049,  // 49 I latin capital letter i
    0x004A,  // 4A J latin capital letter j
    0x004B,  // 4B K latin capital letter k
    0x004C,  // 4C L latin capital letter l
    0x004D,  // 4D M latin capital letter m
    0x004E,  // 4E N latin capital letter n
    0x004F,  // 4F O latin capital letter o
    0x0050,  // 50 P latin capital letter p
    0x0051,  // 51 Q latin capital letter q
    0x0052,  // 52 R latin capital letter r
    0x0053,  // 53 S latin capital letter s
    0x0054,  // 54 T latin capital letter t
    0x0055,  // 55 U latin capital letter u
    0x0056,  // 56 V latin capital letter v
    0x0057,  // 57 W latin capital letter w
    0x0058,  // 58 X latin capital letter x
    0x0059,  // 59 Y latin capital letter y
    0x005A,  // 5A Z latin capital letter z
    0x005B,  // 5B [ left square bracket
    0x005C,  // 5C \ reverse solidus
    0x005D,  // 5D ] right square bracket
    0x005E,  // 5E ^ circumflex accent
    0x005F,  // 5F _ low line
    0x0060,  // 60 ` grave accent
    0x0061,  // 61 a latin small letter a
    0x0062,  // 62 b latin small letter b
    0x0063,  // 63 c latin small letter c
    0x0064,  // 64 d latin small letter d
    0x0065,  // 65 e latin small letter e
    0x0066,  // 66 f latin small letter f
    0x0067,  // 67 g latin small letter g
    0x0068,  // 68 h latin small letter h
    0x0069,  // 69 i latin small letter i
    0x006A,  // 6A j latin small letter j
    0x006B,  // 6B k latin small letter k
    0x006C,  // 6C l latin small letter l
    0x006D,  // 6D m latin small letter m
    0x006E,  // 6E n latin small letter n
    0x006F,  // 6F o latin small letter o
    0x0070,  // 70 p latin small letter p
    0x0071,  // 71 q latin small letter q
    0x0072,  // 72 r latin small letter r
    0x0073,  // 73 s latin small letter s
    0x0074,  // 74 t latin small letter t
    0x0075,  // 75 u latin small letter u
    0x0076,  // 76 v latin small letter v
    0x0077,  // 77 w latin small letter w
    0x0078,  // 78 x latin small letter x
    0x0079,  // 79 y latin small letter y
    0x007A,  // 7A z latin small letter z
    0x007B,  // 7B { left curly bracket
    0x007C,  // 7C | vertical line
    0x007D,  // 7D } right curly bracket
    0x007E,  // 7E ~ tilde
    0x2302,  // 7F ⌂ house
    0x00C7,  // 80 Ç latin capital letter c with cedilla
    0x00FC,  // 81 ü latin small letter u with diaeresis
    0x00E9,  // 82 é latin small letter e with acute
    0x00E2,  // 83 â latin small letter a with circumflex
    0x00E4,  // 84 ä latin small letter a with diaeresis
    0x00E0,  // 85 à latin small letter a with grave
    0x00E5,  // 86 å latin small letter a with ring above
    0x00E7,  // 87 ç latin small letter c with cedilla
    0x00EA,  // 88 ê latin small letter e with circumflex
    0x00EB,  // 89 ë latin small letter e with diaeresis
    0x00E8,  // 8A è latin small letter e with grave
    0x00EF,  // 8B ï latin small letter i with diaeresis
    0x00EE,  // 8C î latin small letter i with circumflex
    0x00EC,  // 8D ì latin small letter i with grave
    0x00C4,  // 8E Ä latin capital letter a with diaeresis
    0x00C5,  // 8F Å latin capital letter a with ring above
    0x00C9,  // 90 É latin capital letter e with acute
    0x00E6,  // 91 æ latin small letter ae
    0x00C6,  // 92 Æ latin capital letter ae
    0x00F4,  // 93 ô latin small letter o with circumflex
    0x00F6,  // 94 ö latin small letter o with diaeresis
    0x00F2,  // 95 ò latin small letter o with grave
    0x00FB,  // 96 û latin small letter u with circumflex
    0x00F9,  // 97 ù latin small letter u with grave
    0x00FF,  // 98 ÿ latin small letter y with diaeresis
    0x00D6,  // 99 Ö latin capital letter o with diaeresis
    0x00DC,  // 9A Ü latin capital letter u with diaeresis
    0x00A2,  // 9B ¢ cent sign
    0x00A3,  // 9C £ pound sign
    0x00A5,  // 9D ¥ yen sign
    0x20A7,  // 9E ₧ peseta sign
    0x0192,  // 9F ƒ latin small letter f with hook
    0x00E1,  // A0 á latin small letter a with acute
    0x00ED,  // A1 í latin small letter i with acute
    0x00F3,  // A2 ó latin small letter o with acute
    0x00FA,  // A3 ú latin small letter u with acute
    0x00F1,  // A4 ñ latin small letter n with tilde
    0x00D1,  // A5 Ñ latin capital letter n with tilde
    0x00AA,  // A6 ª feminine ordinal indicator
    0x00BA,  // A7 º masculine ordinal indicator
    0x00BF,  // A8 ¿ inverted question mark
    0x2310,  // A9 ⌐ reversed not sign
    0x00AC,  // AA ¬ not sign
    0x00BD,  // AB ½ vulgar fraction one half
    0x00BC,  // AC ¼ vulgar fraction one quarter
    0x00A1,  // AD ¡ inverted exclamation mark
    0x00AB,  // AE « left-pointing double angle quotation mark
    0x00BB,  // AF » right-pointing double angle quotation mark
    0x2591,  // B0 ░ light shade
    0x2592,  // B1 ▒ medium shade
    0x2593,  // B2 ▓ dark shade
    0x2502,  // B3 │ box drawings light vertical
    0x2524,  // B4 ┤ box drawings light vertical and left
    0x2561,  // B5 ╡ box drawings vertical single and left double
    0x2562,  // B6 ╢ box drawings vertical double and left single
    0x2556,  // B7 ╖ box drawings down double and left single
    0x2555,  // B8 ╕ box drawings down single and left double
    0x2563,  // B9 ╣ box drawings double vertical and left
    0x2551,  // BA ║ box drawings double vertical
    0x2557,  // BB ╗ box drawings double down and left
    0x255D,  // BC ╝ box drawings double up and left
    0x255C,  // BD ╜ box drawings up double and left single
    0x255B,  // BE ╛ box drawings up single and left double
    0x2510,  // BF ┐ box drawings light down and left
    0x2514,  // C0 └ box drawings light up and right
    0x2534,  // C1 ┴ box drawings light up and horizontal
    0x252C,  // C2 ┬ box drawings light down and horizontal
    0x251C,  // C3 ├ box drawings light vertical and right
    0x2500,  // C4 ─ box drawings light horizontal
    0x253C,  // C5 ┼ box drawings light vertical and horizontal
    0x255E,  // C6 ╞ box drawings vertical single and right double
    0x255F,  // C7 ╟ box drawings vertical double and right single
    0x255A,  // C8 ╚ box drawings double up and right
    0x2554,  // C9 ╔ box drawings double down and right
    0x2569,  // CA ╩ box drawings double up and horizontal
    0x2566,  // CB ╦ box drawings double down and horizontal
    0x2560,  // CC ╠ box drawings double vertical and right
    0x2550,  // CD ═ box drawings double horizontal
    0x256C,  // CE ╬ box drawings double vertical and horizontal
    0x2567,  // CF ╧ box drawings up single and horizontal double
    0x2568,  // D0 ╨ box drawings up double and horizontal single
    0x2564,  // D1 ╤ box drawings down single and horizontal double
    0x2565,  // D2 ╥ box drawings down double and horizontal single
    0x2559,  // D3 ╙ box drawings up double and right single
    0x2558,  // D4 ╘ box drawings up single and right double
    0x2552,  // D5 ╒ box drawings down single and right double
    0x2553,  // D6 ╓ box drawings down double and right single
    0x256B,  // D7 ╫ box drawings vertical double and horizontal single
    0x256A,  // D8 ╪ box drawings vertical single and horizontal double
    0x2518,  // D9 ┘ box drawings light up and left
    0x250C,  // DA ┌ box drawings light down and right
    0x2588,  // DB █ full block
    0x2584,  // DC ▄ lower half block
    0x258C,  // DD ▌ left half block
    0x2590,  // DE ▐ right half block
    0x2580,  // DF ▀ upper half block
    0x03B1,  // E0 α greek small letter alpha
    0x00DF,  // E1 ß latin small letter sharp s
    0x0393,  // E2 Γ greek capital letter gamma
    0x03C0,  // E3 π greek small letter pi
    0x03A3,  // E4 Σ greek capital letter sigma
    0x03C3,  // E5 σ greek small letter sigma
    0x00B5,  // E6 µ micro sign
    0x03C4,  // E7 τ greek small letter tau
    0x03A6,  // E8 Φ greek capital letter phi
    0x0398,  // E9 Θ greek capital letter theta
    0x03A9,  // EA Ω greek capital letter omega
    0x03B4,  // EB δ greek small letter delta
    0x221E,  // EC ∞ infinity
    0x03C6,  // ED φ greek small letter phi
    0x03B5,  // EE ε greek small letter epsilon
    0x2229,  // EF ∩ intersection
    0x2261,  // F0 ≡ identical to
    0x00B1,  // F1 ± plus-minus sign
    0x2265,  // F2 ≥ greater-than or equal to
    0x2264,  // F3 ≤ less-than or equal to
    0x2320,  // F4 ⌠ top half integral
    0x2321,  // F5 ⌡ bottom half integral
    0x00F7,  // F6 ÷ division sign
    0x2248,  // F7 ≈ almost equal to
    0x00B0,  // F8 ° degree sign
    0x2219,  // F9 ∙ bullet operator
    0x00B7,  // FA · middle dot
    0x221A,  // FB √ square root
    0x207F,  // FC ⁿ superscript latin small letter n
    0x00B2,  // FD ² superscript two
    0x25A0,  // FE ■ black square
    0x00A0,  // FF no-break space
};

// The UTF-8 form of one code page 437 byte, as the sysop's terminal should show it: 00 as a
// blank, the other control bytes as their glyphs.
std::string_view Cp437CharacterAsUtf8(std::uint8_t character);
// A code page 437 text as UTF-8.
std::string Cp437TextToUtf8(std::string_view cp437Text);
// Outside text (a caller's name, a champion's, anything read from a drop file, a configuration
// or the player file) as it may be shown on any screen or written to a log: every control
// character becomes "?", so that nothing in it can steer a terminal (clear it, move its cursor,
// retitle its window, remap a PC terminal's keys). Those are C0, DEL, and a C1 control in its
// UTF-8 form (C2 80 to C2 9F, one "?"), which a UTF-8 terminal acts on when it shows the log
// or a name that came as UTF-8. The other bytes stay as they are.
std::string HarmlessText(std::string_view text);
// The code page 437 byte of a code point, or -1 when the PC has no such character. ASCII,
// control codes included, maps to itself.
int UnicodeToCp437(char32_t codePoint);

namespace cp437_detail {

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

// The literal converter searches the same table as the run-time conversions; at compile time
// a plain search costs nothing.
constexpr int EncodeCodePoint(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  for (std::size_t i = 0; i < Cp437ToUnicode.size(); ++i) {
    if (Cp437ToUnicode[i] == codePoint) return static_cast<int>(i);
  }
  return -1;
}

// A throw in a consteval function stops the compilation with this message in the error.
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
    if (i + length >= N) throw "a literal ends inside a UTF-8 character";
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text.Bytes[i + k]);
      if ((next & 0xC0) != 0x80) throw "a literal holds a broken UTF-8 character";
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    int byte = EncodeCodePoint(codePoint);
    if (byte < 0) throw "a literal holds a character that code page 437 does not have";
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
