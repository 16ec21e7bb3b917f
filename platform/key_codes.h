// The PC's key codes, written once: the bytes a key stands for as the keyboard and the line
// deliver them, and the scan codes that follow the character 0 for an extended key. A data
// header: values only, readable from any folder.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t BackspaceKey = 8;
inline constexpr std::uint8_t TabKey = 9;
inline constexpr std::uint8_t EnterKey = 13;
inline constexpr std::uint8_t EscapeKey = 27;
// Most terminals send DEL for the Backspace key; the door takes it as Backspace.
inline constexpr std::uint8_t DeleteByte = 0x7F;

// An extended key arrives as this character, then its scan code.
inline constexpr std::uint8_t ExtendedKeyPrefix = 0;

inline constexpr std::uint8_t ScanAltX = 45;
inline constexpr std::uint8_t ScanAltC = 46;
inline constexpr std::uint8_t ScanUp = 72;
inline constexpr std::uint8_t ScanLeft = 75;
inline constexpr std::uint8_t ScanRight = 77;
inline constexpr std::uint8_t ScanDown = 80;

// The door keeps an extended key's scan code as a one-character text; these are the two the
// sysop uses: "." is Alt-C (open a chat) and "-" is Alt-X (close it).
inline constexpr char AltCSentinel = static_cast<char>(ScanAltC);
inline constexpr char AltXSentinel = static_cast<char>(ScanAltX);
