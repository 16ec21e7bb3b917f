// The telnet protocol on the caller's line, as a transform of bytes: what a telnet client sends
// becomes the caller's keys and the answers it is owed, and what the door sends becomes bytes a
// telnet client shows as they are. It opens by offering what puts a plain client into
// character mode: the door echoes, go-ahead is suppressed, and both ways are binary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TelnetFilter {
 public:
  // The offer that opens the connection, to send before anything else.
  std::string Open();
  // Bytes from the peer: the caller's data in them, with commands, negotiations and
  // subnegotiations taken out and CR NUL and CR LF read as one CR. The filter resumes across
  // split reads. Answers owed to the peer are queued for TakeReplies.
  std::string Receive(std::string_view bytes);
  // Answers to the peer's negotiations since the last call, to send before further data.
  std::string TakeReplies();
  // The hand-back as the visit ends, to send last: the door turns off what it turned on for
  // the visit and the host's own screens must not inherit, binary in both directions.
  std::string Close();
  // Data as telnet carries it: a 0xFF byte is doubled, so that the client shows it.
  static std::string Escape(std::string_view data);

  // Whether an option is in force on the door's side (WILL agreed) or on the peer's (DO
  // agreed).
  bool LocalEnabled(std::uint8_t option) const { return local_[option] == Side::Yes; }
  bool RemoteEnabled(std::uint8_t option) const { return remote_[option] == Side::Yes; }

 private:
  enum class State { Data, AfterCr, Command, Option, SubOption, SubData, SubCommand };
  // One side of an option, after the Q method: off, on, or asked for by the door and not
  // answered yet. The door asks to turn an option off only in its hand-back, after which it
  // reads nothing more, so no state waits for that answer.
  enum class Side : std::uint8_t { No, Yes, WantYes };

  void TakeByte(std::uint8_t byte, std::string& data);
  void TakeCommand(std::uint8_t byte, std::string& data);
  void Negotiate(std::uint8_t verb, std::uint8_t option);
  void Reply(std::uint8_t verb, std::uint8_t option);

  State state_ = State::Data;
  std::uint8_t verb_ = 0;           // the WILL, WONT, DO or DONT whose option byte is due
  std::array<Side, 256> local_{};   // each option on the door's side
  std::array<Side, 256> remote_{};  // each option on the peer's side
  std::string replies_;             // answers not yet taken
};
