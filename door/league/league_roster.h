// The league's roster, one file that the coordinator hands out: the league's number and, a line
// each, the boards with their number, FTN address, public key and name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A FidoNet-technology address, zone:net/node.point (a point of 0 is the node itself).
struct FtnAddress {
  int Zone = 0;
  int Net = 0;
  int Node = 0;
  int Point = 0;
};
std::optional<FtnAddress> ReadFtnAddress(std::string_view text);
std::string FtnAddressText(const FtnAddress& address);

inline constexpr std::size_t MostBoardNameBytes = 40;
inline constexpr std::size_t PublicKeyBytes = 32;

struct RosterBoard {
  int Number = 0;
  FtnAddress Address;
  std::string PublicKey;  // the 32 bytes
  std::string Name;
};

struct Roster {
  int League = 0;
  std::vector<RosterBoard> Boards;
};

// The roster's text: "#" lines and blank lines are comments, then "league N" and "board NUMBER
// ADDRESS KEY NAME" lines, the key in hex and the name the rest of the line. Nothing, with why
// set to the line and its fault, for a roster out of form.
std::optional<Roster> ReadRoster(std::string_view text, std::string& why);
const RosterBoard* FindRosterBoard(const Roster& roster, int number);
