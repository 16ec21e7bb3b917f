// The telnet filter: the opening offer, negotiations answered without loops, commands and
// subnegotiations taken out of the caller's data, Enter folded to one CR, all of it the same
// however the peer's bytes are split, and floods that cost no more than a bounded answer.
#include "platform/line/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the filter with plain strings of peer bytes, no device behind it, and checks what comes
// back: the caller's data from Receive, the answers owed from TakeReplies, the option states, and
// the bytes Open and Close hand over. Tables of named cases cover negotiation, hand-back and data.
// Where a test needs a settled session it starts from Opened(), whose replies are already drained,
// so the replies it then reads come from its own input. Each filter is local to its test or case,
// and nothing carries over.
constexpr char Iac = '\xFF';
constexpr char Dont = '\xFE';
constexpr char Do = '\xFD';
constexpr char Wont = '\xFC';
constexpr char Will = '\xFB';
constexpr char Sb = '\xFA';
constexpr char Se = '\xF0';
constexpr char Binary = 0;
constexpr char Echo = 1;
constexpr char Sga = 3;
constexpr char TerminalType = 24;
constexpr char WindowSize = 31;
constexpr char Linemode = 34;

// Builds the string from a list of chars, so it is three bytes long even for Binary, whose zero
// would end a C string early.
std::string Command(char verb, char option) {
  return {Iac, verb, option};
}

// A filter after the opening, with the client's usual answers to it taken in.
TelnetFilter Opened() {
  TelnetFilter filter;
  filter.Open();
  // One answer for each of the five requests in the offer: DO settles a WILL, and WILL settles a
  // DO.
  filter.Receive(Command(Do, Echo) + Command(Do, Sga) + Command(Will, Sga) + Command(Do, Binary) +
                 Command(Will, Binary));
  // An answer to the door's own request must not be answered in turn, or two ends could go on
  // forever.
  EXPECT_EQ(filter.TakeReplies(), "");
  return filter;
}

TEST(TelnetFilter, OpensWithTheOfferThatPutsAClientIntoCharacterMode) {
  TelnetFilter filter;
  EXPECT_EQ(filter.Open(), Command(Will, Echo) + Command(Will, Sga) + Command(Do, Sga) +
                               Command(Will, Binary) + Command(Do, Binary));
  // Offering is not enabling: the local side counts as on only once the peer's DO has come.
  EXPECT_FALSE(filter.LocalEnabled(Echo));

  // The client's agreement settles each request without a further answer.
  TelnetFilter agreed = Opened();
  EXPECT_TRUE(agreed.LocalEnabled(Echo));
  EXPECT_TRUE(agreed.LocalEnabled(Sga));
  EXPECT_TRUE(agreed.LocalEnabled(Binary));
  EXPECT_TRUE(agreed.RemoteEnabled(Sga));
  EXPECT_TRUE(agreed.RemoteEnabled(Binary));
  // The offer never asks the peer to echo, so only the door's side of this option is on.
  EXPECT_FALSE(agreed.RemoteEnabled(Echo));
}

struct HandBackCase {
  const char* Name;
  std::string FromPeer;  // the client's answers to the offer, and what it asked itself
  std::string HandBack;
};

TEST(TelnetFilter, HandsBinaryModeBackAsTheVisitEnds) {
  const std::string agreed = Command(Do, Echo) + Command(Do, Sga) + Command(Will, Sga);
  const HandBackCase cases[] = {
      {"binary both ways is turned off both ways",
       agreed + Command(Do, Binary) + Command(Will, Binary),
       Command(Wont, Binary) + Command(Dont, Binary)},
      {"a client that refused binary keeps it off",
       agreed + Command(Dont, Binary) + Command(Wont, Binary), ""},
      {"only the way that was agreed", agreed + Command(Do, Binary) + Command(Wont, Binary),
       Command(Wont, Binary)},
      {"a client that has not answered yet is left alone", agreed, ""},
      {"binary the client turned off itself",
       agreed + Command(Do, Binary) + Command(Will, Binary) + Command(Dont, Binary) +
           Command(Wont, Binary),
       ""},
  };
  for (const HandBackCase& c : cases) {
    TelnetFilter filter;
    filter.Open();
    filter.Receive(c.FromPeer);
    // Drained apart from the hand-back: in the last case the client's DONT and WONT are answered
    // here, and Close then has nothing left to turn off.
    filter.TakeReplies();
    EXPECT_EQ(filter.Close(), c.HandBack) << c.Name;
    // Echo and go-ahead stay as they were, and the hand-back is made once.
    EXPECT_TRUE(filter.LocalEnabled(Echo) && filter.LocalEnabled(Sga)) << c.Name;
    // Both ways read as off as soon as Close returns, without waiting for the client to confirm.
    EXPECT_FALSE(filter.LocalEnabled(Binary) || filter.RemoteEnabled(Binary)) << c.Name;
    EXPECT_EQ(filter.Close(), "") << c.Name;
  }
}

TEST(TelnetFilter, AClientThatRefusesTheOfferIsNotAnsweredAgain) {
  TelnetFilter filter;
  filter.Open();
  EXPECT_EQ(filter.Receive(Command(Dont, Echo) + Command(Wont, Binary) + "k"), "k");
  EXPECT_EQ(filter.TakeReplies(), "");
  EXPECT_FALSE(filter.LocalEnabled(Echo));
  EXPECT_FALSE(filter.RemoteEnabled(Binary));
}

struct NegotiationCase {
  const char* Name;
  std::string FromPeer;
  std::string Replies;
};

TEST(TelnetFilter, AnswersOnlyWhatWouldChangeAnOption) {
  // Each case starts with echo, go-ahead and binary agreed. An answer is due only when a request
  // would change something or must be refused: of two DONT Echo the first turns echo off and draws
  // WONT, the second finds it off and draws nothing. A refused WILL leaves the option off, so
  // repeating it draws a second refusal.
  const NegotiationCase cases[] = {
      {"an option the door does not use is refused", Command(Do, TerminalType),
       Command(Wont, TerminalType)},
      {"an option the peer offers and the door does not want", Command(Will, Linemode),
       Command(Dont, Linemode)},
      {"the peer's echo would double every key", Command(Will, Echo), Command(Dont, Echo)},
      {"each request for an unused option has its refusal",
       Command(Will, WindowSize) + Command(Will, WindowSize),
       Command(Dont, WindowSize) + Command(Dont, WindowSize)},
      {"a request for what is in force already", Command(Do, Echo) + Command(Will, Sga), ""},
      {"an option in force is turned off once", Command(Dont, Echo) + Command(Dont, Echo),
       Command(Wont, Echo)},
      {"and may be turned on again", Command(Wont, Binary) + Command(Will, Binary),
       Command(Dont, Binary) + Command(Do, Binary)},
      {"refusing what is off already", Command(Wont, Linemode) + Command(Dont, TerminalType), ""},
  };
  for (const NegotiationCase& c : cases) {
    TelnetFilter filter = Opened();
    EXPECT_EQ(filter.Receive(c.FromPeer), "") << c.Name;
    EXPECT_EQ(filter.TakeReplies(), c.Replies) << c.Name;
  }
}

TEST(TelnetFilter, TwoEndsThatAnswerEachOtherComeToRest) {
  // A peer that answers by the same rules but wants none of the door's options: the exchange
  // must end, however the answers cross.
  TelnetFilter door;
  TelnetFilter peer;
  // The last two requests are added by hand, so the door's filter has no record of them; the
  // peer's refusals name options that are already off and end there.
  std::string toPeer = door.Open() + Command(Do, Linemode) + Command(Will, TerminalType);
  int rounds = 0;
  // The cap on rounds makes an exchange that loops fail the test instead of hanging it.
  while (!toPeer.empty() && rounds < 10) {
    peer.Receive(toPeer);
    door.Receive(peer.TakeReplies());
    toPeer = door.TakeReplies();
    ++rounds;
  }
  EXPECT_TRUE(toPeer.empty());
  EXPECT_LE(rounds, 2);
  EXPECT_FALSE(door.LocalEnabled(Echo));  // the peer's rules refuse the door's echo
  EXPECT_TRUE(door.RemoteEnabled(Binary));
}

struct DataCase {
  const char* Name;
  std::string FromPeer;
  std::string Data;
};

// Cases holding a NUL give their length or a list of chars, since a C string would stop at it.
// Some literals are split because an escape would swallow the next character: \xFF followed by b
// reads as one longer hex number, and \0 followed by 5 as an octal one. In the last case the
// command between CR and NUL breaks the pair, so the NUL stays as data.
std::vector<DataCase> DataCases() {
  return {
      {"plain keys", "S7\b", "S7\b"},
      {"IAC IAC is the byte 0xFF", std::string{'a', Iac, Iac, 'b'},
       "a\xFF"
       "b"},
      {"CR NUL is Enter",
       std::string("\r\0"
                   "5",
                   3),
       "\r5"},
      {"CR LF is Enter", "\r\n5", "\r5"},
      {"two Enters", std::string("\r\n\r\0", 4), "\r\r"},
      {"CR CR LF", "\r\r\n", "\r\r"},
      {"a CR alone", "\rx", "\rx"},
      {"a line feed alone stays", "\nx", "\nx"},
      {"a NUL not after CR stays", std::string("a\0", 2), std::string("a\0", 2)},
      {"commands without an option", std::string{'a', Iac, '\xF1', Iac, '\xF6', Iac, '\xF9', 'b'},
       "ab"},
      {"a negotiation between keys", "q" + Command(Do, Echo) + "w", "qw"},
      {"a window size", "1" + std::string{Iac, Sb, WindowSize, 0, 80, 0, 25, Iac, Se} + "2", "12"},
      {"IAC IAC inside a subnegotiation",
       std::string{Iac, Sb, TerminalType, 0, Iac, Iac, 'x', Iac, Se, 'y'}, "y"},
      {"a subnegotiation broken off by a command",
       std::string{Iac, Sb, TerminalType, 'x', Iac, Will, Linemode, 'z'}, "z"},
      {"CR then a command then NUL", std::string{'\r', Iac, '\xF1', '\0'}, std::string("\r\0", 2)},
  };
}

TEST(TelnetFilter, TakesTheCallersDataOutOfTheStream) {
  for (const DataCase& c : DataCases()) {
    TelnetFilter filter = Opened();
    EXPECT_EQ(filter.Receive(c.FromPeer), c.Data) << c.Name;
  }
}

TEST(TelnetFilter, GivesTheSameWhereverTheReadsSplit) {
  // Requests stand at both ends of the stream, so replies as well as data are compared for cuts
  // early and late. The cuts also fall between CR and its LF or NUL, inside commands and inside
  // subnegotiations, so the filter has to remember its place between calls.
  std::string stream = Command(Do, TerminalType) + "\r";
  for (const DataCase& c : DataCases()) stream += c.FromPeer;
  stream += Command(Will, WindowSize) + "\r\n";
  TelnetFilter whole = Opened();
  const std::string data = whole.Receive(stream);
  const std::string replies = whole.TakeReplies();
  // With no replies at all, the comparisons below would prove nothing about them.
  ASSERT_FALSE(replies.empty());

  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    TelnetFilter split = Opened();
    std::string got = split.Receive(stream.substr(0, cut));
    got += split.Receive(stream.substr(cut));
    EXPECT_EQ(got, data) << "cut at " << cut;
    EXPECT_EQ(split.TakeReplies(), replies) << "cut at " << cut;
  }
  // Every boundary is now a split at once, which a single cut cannot show, such as a three-byte
  // command spread over three calls.
  TelnetFilter bytewise = Opened();
  std::string got;
  for (char byte : stream) got += bytewise.Receive(std::string(1, byte));
  EXPECT_EQ(got, data);
}

TEST(TelnetFilter, ASubnegotiationThatNeverEndsSwallowsOnlyItself) {
  TelnetFilter filter = Opened();
  // Leaves the subnegotiation open, so the 8 MiB that follow in separate calls all belong to it
  // until IAC SE.
  EXPECT_EQ(filter.Receive(std::string{Iac, Sb, TerminalType}), "");
  const std::string flood(1 << 20, 'x');
  for (int i = 0; i < 8; ++i) EXPECT_EQ(filter.Receive(flood), "");
  EXPECT_EQ(filter.Receive(std::string{Iac, Se} + "k"), "k");
}

TEST(TelnetFilter, AFloodOfNegotiationsQueuesABoundedAnswer) {
  TelnetFilter filter = Opened();
  std::string flood;
  for (int i = 0; i < 100000; ++i) flood += Command(Do, TerminalType);
  // All 100000 requests arrive in one call with no chance to take replies between them, yet the
  // key behind them still comes through.
  EXPECT_EQ(filter.Receive(flood + "k"), "k");
  std::string replies = filter.TakeReplies();
  EXPECT_GT(replies.size(), 0u);
  // One answer for each request would be 300000 bytes; this bound leaves room for at most 682
  // whole ones, and the other requests go unanswered.
  EXPECT_LE(replies.size(), 2048u);
  // The bound has to fall between answers: after half a command the client would take the next
  // byte sent as its missing part.
  ASSERT_EQ(replies.size() % 3, 0u);
  for (std::size_t i = 0; i < replies.size(); i += 3)
    ASSERT_EQ(replies.substr(i, 3), Command(Wont, TerminalType));
  // Once the answers are taken, new ones queue again.
  filter.Receive(Command(Will, Linemode));
  EXPECT_EQ(filter.TakeReplies(), Command(Dont, Linemode));
}

TEST(TelnetFilter, DoublesEveryFFOnTheWayOut) {
  EXPECT_EQ(TelnetFilter::Escape("abc"), "abc");
  const std::string twoIacs{'a', Iac, Iac, 'b', Iac};
  // Each 0xFF is doubled on its own, so two in a row become four.
  const std::string doubled{'a', Iac, Iac, Iac, Iac, 'b', Iac, Iac};
  EXPECT_EQ(TelnetFilter::Escape(twoIacs), doubled);
  // Whatever the door sends comes out of a telnet peer's input as it was, CR aside.
  std::string all;
  for (int byte = 0; byte < 256; ++byte) {
    // CR is left out because Receive folds it with a following LF or NUL; those two stay in, as
    // neither follows a CR here.
    if (byte != '\r') all += static_cast<char>(byte);
  }
  TelnetFilter peer;
  EXPECT_EQ(peer.Receive(TelnetFilter::Escape(all)), all);
  // A 0xFF that was not doubled would be read as the start of a command, and could draw an answer
  // or swallow data.
  EXPECT_EQ(peer.TakeReplies(), "");
}

}  // namespace
