// The packet's text: written and read back, and every way a packet out of form is refused.
#include "door/league/league_packet.h"

#include <gtest/gtest.h>

namespace {

// Pins the text form of a league packet from both sides: a sample is written, compared byte for
// byte and read back, then spoiled in one way at a time to check the refusal and its reason. The
// tests build on this one sample, so changing a field here means changing the expected text and
// the replacements that search for it. The signature test wraps the same body and takes it apart
// again.
LeaguePacket SamplePacket() {
  LeaguePacket packet;
  packet.League = 7;
  packet.Board = 3;
  packet.Sequence = 41;
  packet.Month = {2027, 1};
  packet.Champion = {"OLD CHAMP", 98765, 0};
  // The second name holds what must be escaped: the escape byte becomes %1b, the percent sign %25,
  // byte 0x81 %81 and the trailing space %20, while [2J stays as it is. The third player has no
  // name at all.
  packet.Players = {{"ANNA SMITH", 12000, 4}, {"B\x1b[2J%\x81 ", 500, 31}, {"", 0, 0}};
  return packet;
}

TEST(LeaguePacket, ABodyReadsBackAsItWasWritten) {
  std::string body = PacketBody(SamplePacket());
  EXPECT_EQ(body,
            "tolvex-league-packet 1\nleague 7\nboard 3\nsequence 41\nmonth 2027-01\n"
            "champion 98765 OLD%20CHAMP\nplayer 12000 4 ANNA%20SMITH\n"
            "player 500 31 B%1b[2J%25%81%20\nplayer 0 0 \nend\n");
  std::string why;
  std::optional<LeaguePacket> read = ReadPacketBody(body, why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(PacketBody(*read), body);
  EXPECT_EQ(read->Players[1].Name, "B\x1b[2J%\x81 ");
  EXPECT_EQ(read->Players[1].DaysPlayed, 31);
}

TEST(LeaguePacket, BodiesOutOfFormAreRefused) {
  const std::string good = PacketBody(SamplePacket());
  // Spoils the first match in the good body. The text sought must occur there, or find gives npos
  // and replace throws.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string Body;
    const char* Why;
  };
  std::string tooMany = good;
  // The sample's 3 players and these 97 make 100, one past the limit of 99.
  for (int i = 0; i < 97; ++i) tooMany.insert(tooMany.find("end\n"), "player 1 1 X\n");
  // Edges include day 32, a score of 2147483648, one past a 32-bit int, and a 26-letter name.
  const Case cases[] = {
      {replaced("packet 1", "packet 2"), "not a league packet of version 1"},
      {replaced("league 7", "league 07"), "no league number"},
      {replaced("league 7", "league 0"), "no league number"},
      {replaced("board 3", "board  3"), "no board number"},
      {replaced("board 3", "board 3x"), "no board number"},
      {replaced("sequence 41", "sequence -41"), "no sequence number"},
      {replaced("sequence 41", "sequence 99999999999999999999"), "no sequence number"},
      {replaced("2027-01", "2027-13"), "no month"},
      {replaced("2027-01", "1979-12"), "no month"},
      {replaced("2027-01", "2027-1"), "no month"},
      {replaced("champion 98765 ", "champion 98765"), "no champion line"},
      {replaced("12000 4", "12000 32"), "a player line out of form"},
      {replaced("12000 4", "2147483648 4"), "a player line out of form"},
      {replaced("ANNA%20SMITH", "ANNA SMITH"), "a player line out of form"},
      // A byte the writer never escapes, escaped, would give a name a second spelling.
      {replaced("ANNA%20SMITH", "%41NNA"), "a player line out of form"},
      {replaced("ANNA%20SMITH", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "a player line out of form"},
      {replaced("ANNA%20SMITH", "ANNA%2"), "a player line out of form"},
      {replaced("player 0 0 \n", "player 0 0 \nplayer 0 0\n"), "a player line out of form"},
      {tooMany, "more than 99 players"},
      {replaced("\nend\n", "\nend\nextra\n"), "a line out of place"},
      {replaced("\nend\n", "\nend"), "a line out of place"},
      {replaced("month 2027-01\n", "month 2027-01\r\n"), "no month"},
      {replaced("league 7\nboard 3\n", "board 3\nleague 7\n"), "no league number"},
      {"", "not a league packet of version 1"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ReadPacketBody(c.Body, why)) << c.Body;
    EXPECT_EQ(why, c.Why) << c.Body;
  }
}

TEST(LeaguePacket, TheSignatureLineIsSplitOffOnlyWhole) {
  const std::string body = PacketBody(SamplePacket());
  const std::string signature(SignatureBytes, '\xab');
  std::string text = SignedPacketText(body, signature);
  std::string why;
  std::optional<SignedPacket> split = SplitSignedPacket(text, why);
  ASSERT_TRUE(split) << why;
  EXPECT_EQ(split->Body, body);
  EXPECT_EQ(split->Signature, signature);

  // The third case is two digits short of the 128 in the fourth, whose keyword is misspelled.
  const std::string cut[] = {
      text.substr(0, text.size() - 1),           // no line feed at the end
      text.substr(0, text.size() - 3) + "zz\n",  // not hex
      body + "signature " + std::string(126, 'a') + "\n",
      body + "signatura " + std::string(128, 'a') + "\n",
      body,
  };
  for (const std::string& bad : cut) {
    EXPECT_FALSE(SplitSignedPacket(bad, why)) << bad;
    EXPECT_EQ(why, "no signature line");
  }
  // This text has no signature line either, so the reason given shows that length is judged first.
  EXPECT_FALSE(SplitSignedPacket(std::string(MostPacketBytes + 1, 'a'), why));
  EXPECT_EQ(why, "longer than 16384 bytes");
}

}  // namespace
