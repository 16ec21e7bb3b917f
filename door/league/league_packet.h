// A board's packet: its month's players and last month's champion, in a versioned plain-text
// form, and the signature line that follows it. Packets come from other boards over the mail,
// so every reading is strict: a packet is read whole as this writer writes it, or refused with
// the reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A packet file is never longer than this: 99 players fill about 6 KB.
inline constexpr std::size_t MostPacketBytes = 16 * 1024;
inline constexpr std::size_t MostPacketPlayers = 99;
inline constexpr std::size_t MostNameBytes = 25;
// The signature line's hex digits: an Ed25519 signature is 64 bytes.
inline constexpr std::size_t SignatureBytes = 64;

struct LeaguePlayer {
  std::string Name;  // code page 437, at most 25 bytes
  std::int64_t Score = 0;
  int DaysPlayed = 0;
};

// A league month, (year, month), and its key year * 12 + month - 1 for comparisons.
struct LeagueMonth {
  int Year = 0;
  int Month = 0;
  int Key() const { return Year * 12 + Month - 1; }
};
LeagueMonth MonthOfKey(int key);
std::string MonthText(LeagueMonth month);

struct LeaguePacket {
  int League = 0;
  int Board = 0;
  std::uint64_t Sequence = 0;
  LeagueMonth Month;
  // The board's own champion of the month before; an empty name before its first roll-over.
  LeaguePlayer Champion;
  std::vector<LeaguePlayer> Players;
};

// The packet's text as it is signed: the version line to "end" and its line feed.
std::string PacketBody(const LeaguePacket& packet);
// A packet's body read back, or nothing with why set.
std::optional<LeaguePacket> ReadPacketBody(std::string_view body, std::string& why);

// A signed packet file: the body followed by "signature " and the signature's hex digits.
std::string SignedPacketText(std::string_view body, std::string_view signature);
struct SignedPacket {
  std::string Body;
  std::string Signature;  // the 64 bytes
};
// Splits a signed file of at most most bytes into its body and signature, or nothing with why
// set; a packet file is at most MostPacketBytes.
std::optional<SignedPacket> SplitSignedText(std::string_view text, std::size_t most,
                                            std::string& why);
std::optional<SignedPacket> SplitSignedPacket(std::string_view text, std::string& why);

// Bytes as lower-case hex digits, and back (nothing for anything but an even count of them).
std::string HexOf(std::string_view bytes);
std::optional<std::string> BytesOfHex(std::string_view hex);

// A name with every byte outside the printable ASCII range, and "%" itself, written as "%XX",
// and back; nothing when the text is not one this writer makes or holds more than most bytes.
std::string EscapedName(std::string_view name);
std::optional<std::string> UnescapedName(std::string_view text, std::size_t most);
