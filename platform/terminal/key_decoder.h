// The keys of an xterm-like keyboard as the PC's keyboard gives them: the bytes a terminal sends
// (escape sequences, UTF-8, DEL for Backspace) turned into PC keys, extended keys as a 0 and
// then their scan code. The decoder resumes across split reads; a sequence it does not know is
// swallowed whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/text/utf8.h"

class KeyDecoder {
 public:
  // Takes bytes as the terminal sent them; every key they complete joins the queue.
  void Feed(std::string_view bytes);
  // No further byte came in time: a begun sequence ends as it stands (a lone ESC is key 27).
  void Timeout();
  // A sequence is begun and waits for its next byte (or for Timeout).
  bool AwaitingMore() const { return state_ != State::Ground; }
  // Only an ESC has come: a person typing ESC and a letter for an Alt key may be that slow.
  bool AwaitingAfterEscape() const { return state_ == State::Escape; }

  bool KeyWaiting() const { return !keys_.empty(); }
  std::size_t KeysWaiting() const { return keys_.size(); }
  // The next key, 0 when none is waiting.
  std::uint8_t ReadKey();

 private:
  enum class State { Ground, Escape, Csi, CsiLinuxFunction, Ss3, Utf8 };

  void TakeByte(std::uint8_t byte);
  void TakeGround(std::uint8_t byte);
  void TakeEscape(std::uint8_t byte);
  void TakeCsi(std::uint8_t byte);
  void TakeUtf8(std::uint8_t byte);
  void FinishCsi(char final);
  void Extended(int scanCode);

  std::deque<std::uint8_t> keys_;  // decoded keys not yet read
  State state_ = State::Ground;
  std::string parameters_;  // the bytes between ESC[ (or ESC O) and the final byte
  Utf8Assembler utf8_;      // the UTF-8 character being assembled
};
