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
// The controls that end a script's line input.
inline constexpr std::uint8_t CtrlCKey = 3;
inline constexpr std::uint8_t CtrlDKey = 4;
inline constexpr std::uint8_t LineFeedKey = 10;

inline constexpr std::uint8_t ScanCtrlSpace = 3;  // Ctrl-@ gives 0 and then 3 on the PC
inline constexpr std::uint8_t ScanAltBackspace = 14;
inline constexpr std::uint8_t ScanShiftTab = 15;
inline constexpr std::uint8_t ScanAltO = 24;
inline constexpr std::uint8_t ScanAltX = 45;
inline constexpr std::uint8_t ScanAltC = 46;
inline constexpr std::uint8_t ScanF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t ScanF6 = 64;
inline constexpr std::uint8_t ScanHome = 71;
inline constexpr std::uint8_t ScanUp = 72;
inline constexpr std::uint8_t ScanPageUp = 73;
inline constexpr std::uint8_t ScanLeft = 75;
inline constexpr std::uint8_t ScanCentre = 76;
inline constexpr std::uint8_t ScanRight = 77;
inline constexpr std::uint8_t ScanEnd = 79;
inline constexpr std::uint8_t ScanDown = 80;
inline constexpr std::uint8_t ScanPageDown = 81;
inline constexpr std::uint8_t ScanInsert = 82;
inline constexpr std::uint8_t ScanDelete = 83;
inline constexpr std::uint8_t ScanAltDigitOne = 120;  // Alt-1 to Alt-9 are 120 to 128, Alt-0 129
inline constexpr std::uint8_t ScanAltMinus = 130;
inline constexpr std::uint8_t ScanAltEquals = 131;
inline constexpr std::uint8_t ScanF11 = 133;
inline constexpr std::uint8_t ScanF12 = 134;

// The door keeps an extended key's scan code as a one-character text; these are the two the
// sysop uses: "." is Alt-C (open a chat) and "-" is Alt-X (close it).
inline constexpr char AltCSentinel = static_cast<char>(ScanAltC);
inline constexpr char AltXSentinel = static_cast<char>(ScanAltX);
