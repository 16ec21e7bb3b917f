// The telnet filter: a state machine over the peer's bytes that resumes across split reads, and
// option negotiation after the Q method, so that no exchange of answers can loop.
#include "platform/line/telnet_filter.h"

namespace {

// Telnet's command bytes.
constexpr std::uint8_t Iac = 255;   // interpret as command
constexpr std::uint8_t Dont = 254;  // the peer is asked not to use an option
constexpr std::uint8_t Do = 253;    // the peer is asked to use an option
constexpr std::uint8_t Wont = 252;  // the sender will not use an option
constexpr std::uint8_t Will = 251;  // the sender will use an option
constexpr std::uint8_t Sb = 250;    // a subnegotiation begins
constexpr std::uint8_t Se = 240;    // a subnegotiation ends

// The options the door takes part in.
constexpr std::uint8_t OptionBinary = 0;
constexpr std::uint8_t OptionEcho = 1;
constexpr std::uint8_t OptionSuppressGoAhead = 3;

constexpr std::uint8_t CarriageReturn = '\r';
constexpr std::uint8_t LineFeed = '\n';

// A peer that floods negotiations and never reads the answers must not make them grow without
// bound; answers past this many bytes are not queued.
constexpr std::size_t MaxPendingReplies = 1536;

// The door echoes, sends without go-ahead and sends binary.
bool DoorMayUse(std::uint8_t option) {
  return option == OptionEcho || option == OptionSuppressGoAhead || option == OptionBinary;
}

// The peer may send without go-ahead and send binary. Its echo would show every key twice.
bool PeerMayUse(std::uint8_t option) {
  return option == OptionSuppressGoAhead || option == OptionBinary;
}

}  // namespace

std::string TelnetFilter::Open() {
  std::string offer;
  auto ask = [&offer](std::array<Side, 256>& side, std::uint8_t verb, std::uint8_t option) {
    side[option] = Side::WantYes;
    offer += {static_cast<char>(Iac), static_cast<char>(verb), static_cast<char>(option)};
  };
  ask(local_, Will, OptionEcho);
  ask(local_, Will, OptionSuppressGoAhead);
  ask(remote_, Do, OptionSuppressGoAhead);
  ask(local_, Will, OptionBinary);
  ask(remote_, Do, OptionBinary);
  return offer;
}

std::string TelnetFilter::Close() {
  // Echo and suppressed go-ahead stay as they are: the host's screens after the door want the
  // client in character mode as much as the door did, and a host that had set them up itself
  // never saw them change. In binary mode the client would take the host's line ends and
  // bytes as raw data rather than as a telnet terminal's.
  std::string handBack;
  if (local_[OptionBinary] == Side::Yes) {
    local_[OptionBinary] = Side::No;
    handBack += {static_cast<char>(Iac), static_cast<char>(Wont), static_cast<char>(OptionBinary)};
  }
  if (remote_[OptionBinary] == Side::Yes) {
    remote_[OptionBinary] = Side::No;
    handBack += {static_cast<char>(Iac), static_cast<char>(Dont), static_cast<char>(OptionBinary)};
  }
  return handBack;
}

std::string TelnetFilter::Receive(std::string_view bytes) {
  std::string data;
  data.reserve(bytes.size());
  for (char byte : bytes) TakeByte(static_cast<std::uint8_t>(byte), data);
  return data;
}

std::string TelnetFilter::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

std::string TelnetFilter::Escape(std::string_view data) {
  std::string escaped;
  escaped.reserve(data.size());
  for (char byte : data) {
    escaped += byte;
    if (static_cast<std::uint8_t>(byte) == Iac) escaped += byte;
  }
  return escaped;
}

void TelnetFilter::TakeByte(std::uint8_t byte, std::string& data) {
  switch (state_) {
    case State::AfterCr:
      // Enter arrives as CR NUL or CR LF: the CR has been passed on, its partner is dropped.
      state_ = State::Data;
      if (byte == 0 || byte == LineFeed) return;
      [[fallthrough]];
    case State::Data:
      if (byte == Iac) {
        state_ = State::Command;
      } else {
        data += static_cast<char>(byte);
        // The CR goes on at once rather than when its partner comes: Enter is not delayed.
        if (byte == CarriageReturn) state_ = State::AfterCr;
      }
      return;
    case State::Command:
      TakeCommand(byte, data);
      return;
    case State::Option:
      state_ = State::Data;
      Negotiate(verb_, byte);
      return;
    case State::SubOption:
      state_ = State::SubData;
      return;
    case State::SubData:
      // The door uses no subnegotiation: its bytes are skipped, not kept, so that one that
      // never ends costs nothing but the keys sent inside it.
      if (byte == Iac) state_ = State::SubCommand;
      return;
    case State::SubCommand:
      if (byte == Se) {
        state_ = State::Data;
      } else if (byte == Iac) {
        state_ = State::SubData;
      } else {
        // Any other command breaks the subnegotiation off and counts as itself.
        TakeCommand(byte, data);
      }
      return;
  }
}

void TelnetFilter::TakeCommand(std::uint8_t byte, std::string& data) {
  state_ = State::Data;
  if (byte == Iac) {
    data += static_cast<char>(Iac);
  } else if (byte >= Will) {
    verb_ = byte;
    state_ = State::Option;
  } else if (byte == Sb) {
    state_ = State::SubOption;
  }
  // Every other command (no-operation, go-ahead, are-you-there, interrupt and the like) has
  // nothing for the door to do.
}

// The Q method: an option's side answers only a request that would change it, and a request
// the door made is settled by the answer, never answered again.
void TelnetFilter::Negotiate(std::uint8_t verb, std::uint8_t option) {
  bool enable = verb == Will || verb == Do;
  bool doorSide = verb == Do || verb == Dont;
  Side& side = doorSide ? local_[option] : remote_[option];
  bool allowed = doorSide ? DoorMayUse(option) : PeerMayUse(option);
  std::uint8_t agree = doorSide ? Will : Do;
  std::uint8_t refuse = doorSide ? Wont : Dont;
  switch (side) {
    case Side::No:
      if (!enable) return;
      if (allowed) {
        side = Side::Yes;
        Reply(agree, option);
      } else {
        Reply(refuse, option);
      }
      return;
    case Side::Yes:
      if (enable) return;
      side = Side::No;
      Reply(refuse, option);
      return;
    case Side::WantYes:
      side = enable ? Side::Yes : Side::No;
      return;
  }
}

void TelnetFilter::Reply(std::uint8_t verb, std::uint8_t option) {
  if (replies_.size() + 3 > MaxPendingReplies) return;
  replies_ += {static_cast<char>(Iac), static_cast<char>(verb), static_cast<char>(option)};
}
