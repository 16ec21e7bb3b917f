// The packet's text. Each line is a keyword and its fields, one blank between them, ended by a
// line feed alone; the lines come in one order, each once but the players'. Numbers are
// decimal digits without a sign or a leading zero, within the bounds the door keeps, and a
// name is the escaped rest of its line, so that no byte of a name can be taken for a field.
#include "door/league/league_packet.h"

#include <cstddef>

namespace {

// Turns a league packet into text and back, and joins or cuts off the signature line that follows
// the body. PacketBody writes the lines and ReadPacketBody takes them in the same order through
// one LineReader, stopping at the first that does not fit and giving the reason in why.
// SplitSignedText works from the end of the text and leaves the body unparsed, so a caller can
// have the signature checked before the body is read. The checking itself is not done here. Writer
// and reader share the hex and name helpers, so a change to one side's form needs the same change
// on the other.
constexpr std::string_view PacketVersionLine = "tolvex-league-packet 1";
constexpr std::string_view SignatureKeyword = "signature ";
// A player file's score is held within 32 bits.
constexpr std::int64_t MostScore = 2147483647;

// Accepts "0" and "120" but refuses "", "007" and "+5", so a number has one spelling.
std::optional<std::uint64_t> NumberField(std::string_view text, std::uint64_t most) {
  // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the sum below
  // cannot wrap round before it is compared with most.
  if (text.empty() || text.size() > 19 || (text[0] == '0' && text.size() > 1)) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > most) return std::nullopt;
  return value;
}

// Reads the body line by line; each Take asks for the next line to start with its keyword.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : Rest(text) {}

  // The fields after keyword and one blank (or nothing for a line of the keyword alone), when
  // the next line is that; the line is then taken.
  std::optional<std::string_view> Take(std::string_view keyword) {
    std::size_t end = Rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = Rest.substr(0, end);
    if (line.substr(0, keyword.size()) != keyword) return std::nullopt;
    std::string_view fields = line.substr(keyword.size());
    // Keeps a longer word from passing for its beginning: "boards 5" asked for as "board" leaves
    // "s 5", which has no blank in front.
    if (!fields.empty() && fields[0] != ' ') return std::nullopt;
    // Rest moves on only when the line is taken. After a failed Take the same line is still there
    // for another keyword, which is how the run of player lines ends.
    Rest = Rest.substr(end + 1);
    return fields.empty() ? fields : fields.substr(1);
  }
  bool AtEnd() const { return Rest.empty(); }

 private:
  // A view into the caller's text, as are the fields Take returns, so that text must outlive both.
  std::string_view Rest;
};

// "score name" or "score days name": the name is the rest of the line.
std::optional<LeaguePlayer> ReadPlayerFields(std::string_view fields, bool withDays) {
  LeaguePlayer player;
  std::size_t blank = fields.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::optional<std::uint64_t> score = NumberField(fields.substr(0, blank), MostScore);
  if (!score) return std::nullopt;
  player.Score = static_cast<std::int64_t>(*score);
  fields = fields.substr(blank + 1);
  if (withDays) {
    blank = fields.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    // No month has more than 31 days; 0 is let through.
    std::optional<std::uint64_t> days = NumberField(fields.substr(0, blank), 31);
    if (!days) return std::nullopt;
    player.DaysPlayed = static_cast<int>(*days);
    fields = fields.substr(blank + 1);
  }
  // Blanks inside a name are escaped, so a stray extra field makes the name fail here. With days,
  // "1200 31 Ann%20B" gives 1200, 31 and "Ann B".
  std::optional<std::string> name = UnescapedName(fields, MostNameBytes);
  if (!name) return std::nullopt;
  player.Name = *name;
  return player;
}

// Takes exactly four digits, a hyphen and two digits: "2025-06" gives 2025 and 6, while "2025-6"
// fails on its length.
std::optional<LeagueMonth> ReadMonth(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  int year = 0;
  int month = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    if (i == 4) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    int& into = i < 4 ? year : month;
    into = into * 10 + (text[i] - '0');
  }
  if (year < 1980 || month < 1 || month > 12) return std::nullopt;
  return LeagueMonth{year, month};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// The key counts months as year * 12 + month - 1: 24305 / 12 is 2025 with 5 left over, so June
// 2025. A negative key would not give a month from 1 to 12.
LeagueMonth MonthOfKey(int key) {
  return LeagueMonth{key / 12, key % 12 + 1};
}

std::string MonthText(LeagueMonth month) {
  std::string text = std::to_string(month.Year) + "-";
  // ReadMonth wants seven characters, so a month below 10 needs its zero.
  if (month.Month < 10) text += "0";
  return text + std::to_string(month.Month);
}

// Writes the values without checking them. Numbers, names or a player count beyond
// ReadPacketBody's bounds still make a text, but one that the reader refuses.
std::string PacketBody(const LeaguePacket& packet) {
  std::string body = std::string(PacketVersionLine) + "\n";
  body += "league " + std::to_string(packet.League) + "\n";
  body += "board " + std::to_string(packet.Board) + "\n";
  body += "sequence " + std::to_string(packet.Sequence) + "\n";
  body += "month " + MonthText(packet.Month) + "\n";
  body += "champion " + std::to_string(packet.Champion.Score) + " " +
          EscapedName(packet.Champion.Name) + "\n";
  for (const LeaguePlayer& player : packet.Players)
    body += "player " + std::to_string(player.Score) + " " + std::to_string(player.DaysPlayed) +
            " " + EscapedName(player.Name) + "\n";
  return body + "end\n";
}

std::optional<LeaguePacket> ReadPacketBody(std::string_view body, std::string& why) {
  LineReader reader(body);
  LeaguePacket packet;
  // Sets why and gives the empty result in one step; why is left untouched when the packet is
  // read.
  auto refuse = [&](std::string reason) -> std::optional<LeaguePacket> {
    why = std::move(reason);
    return std::nullopt;
  };
  if (!reader.Take(PacketVersionLine)) return refuse("not a league packet of version 1");
  std::optional<std::string_view> field = reader.Take("league");
  std::optional<std::uint64_t> number = field ? NumberField(*field, 32767) : std::nullopt;
  if (!number || *number == 0) return refuse("no league number");
  packet.League = static_cast<int>(*number);
  field = reader.Take("board");
  number = field ? NumberField(*field, 32767) : std::nullopt;
  if (!number || *number == 0) return refuse("no board number");
  packet.Board = static_cast<int>(*number);
  field = reader.Take("sequence");
  number = field ? NumberField(*field, 999999999999) : std::nullopt;
  if (!number || *number == 0) return refuse("no sequence number");
  packet.Sequence = *number;
  field = reader.Take("month");
  std::optional<LeagueMonth> month = field ? ReadMonth(*field) : std::nullopt;
  if (!month) return refuse("no month");
  packet.Month = *month;
  field = reader.Take("champion");
  std::optional<LeaguePlayer> champion = field ? ReadPlayerFields(*field, false) : std::nullopt;
  if (!champion) return refuse("no champion line");
  packet.Champion = *champion;
  while (std::optional<std::string_view> fields = reader.Take("player")) {
    std::optional<LeaguePlayer> player = ReadPlayerFields(*fields, true);
    if (!player) return refuse("a player line out of form");
    // Tested before the player is added, so a packet with exactly MostPacketPlayers passes and one
    // more is refused.
    if (packet.Players.size() == MostPacketPlayers) return refuse("more than 99 players");
    packet.Players.push_back(*player);
  }
  // The player loop stops at any other line, so a repeated or unknown line is caught here, as is
  // anything after the end line.
  if (!reader.Take("end") || !reader.AtEnd()) return refuse("a line out of place");
  return packet;
}

// The body must end with a line feed, as PacketBody's does, and the signature must be
// SignatureBytes long, or SplitSignedText will not find the line again.
std::string SignedPacketText(std::string_view body, std::string_view signature) {
  return std::string(body) + std::string(SignatureKeyword) + HexOf(signature) + "\n";
}

std::optional<SignedPacket> SplitSignedText(std::string_view text, std::size_t most,
                                            std::string& why) {
  if (text.size() > most) {
    why = "longer than " + std::to_string(most) + " bytes";
    return std::nullopt;
  }
  // The keyword with its blank, two hex digits for each signature byte, and the line feed. The
  // fixed length lets the line be found by counting back from the end.
  const std::size_t lineSize = SignatureKeyword.size() + 2 * SignatureBytes + 1;
  if (text.size() < lineSize || text[text.size() - lineSize - 1] != '\n') {
    why = "no signature line";
    return std::nullopt;
  }
  std::string_view line = text.substr(text.size() - lineSize);
  std::optional<std::string> signature =
      line.substr(0, SignatureKeyword.size()) == SignatureKeyword && line.back() == '\n'
          ? BytesOfHex(line.substr(SignatureKeyword.size(), 2 * SignatureBytes))
          : std::nullopt;
  if (!signature) {
    why = "no signature line";
    return std::nullopt;
  }
  // The body keeps its last line feed, so it is byte for byte what SignedPacketText was given.
  return SignedPacket{std::string(text.substr(0, text.size() - lineSize)), *signature};
}

std::optional<SignedPacket> SplitSignedPacket(std::string_view text, std::string& why) {
  return SplitSignedText(text, MostPacketBytes, why);
}

std::string HexOf(std::string_view bytes) {
  constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    // Without the unsigned type, a byte such as 0xe9 could be negative where char is signed, and
    // the shift would give an index outside Digits.
    auto byte = static_cast<unsigned char>(c);
    hex += Digits[byte >> 4];
    hex += Digits[byte & 15];
  }
  return hex;
}

// Takes lower case digits only, as HexOf writes them: "4a" gives 4 * 16 + 10 = 74. An empty text
// gives empty bytes, not a failure.
std::optional<std::string> BytesOfHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int high = HexDigit(hex[i]);
    int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

std::string EscapedName(std::string_view name) {
  std::string escaped;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    // Escapes blanks, control bytes, everything from 0x7f up and the percent sign itself, so "A
    // b%" becomes "A%20b%25" and UTF-8 letters travel as ASCII.
    if (byte <= ' ' || byte >= 0x7f || byte == '%') {
      escaped += "%" + HexOf(std::string_view(&c, 1));
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::optional<std::string> UnescapedName(std::string_view text, std::size_t most) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '%') {
      // Both digits must lie within the text, so a name ending in "%2" is refused.
      std::optional<std::string> decoded =
          i + 2 < text.size() ? BytesOfHex(text.substr(i + 1, 2)) : std::nullopt;
      if (!decoded) return std::nullopt;
      auto value = static_cast<unsigned char>((*decoded)[0]);
      // Only what the writer escapes is escaped, so a name has one spelling.
      if (value > ' ' && value < 0x7f && value != '%') return std::nullopt;
      name += *decoded;
      // Passes the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else if (byte <= ' ' || byte >= 0x7f) {
      return std::nullopt;
    } else {
      name += text[i];
    }
    // The limit counts decoded bytes, so "%20" counts as one.
    if (name.size() > most) return std::nullopt;
  }
  return name;
}
