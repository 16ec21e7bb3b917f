// The telnet filter under any bytes a peer can send: the input's first byte chooses where the
// reads are split, the rest is what arrives. Split or whole, the caller's data and the answers
// owed are the same; data never grows; the answers stay bounded, so that a flood of
// negotiations cannot make the door send without end; and escaped data reads back as itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_platform.h"
#include "platform/line/telnet_filter.h"

namespace {

// The filter queues at most this many bytes of answers between two takes: a peer that floods
// negotiations and never reads gets no more. Past it, how the reads were split decides which
// answers were dropped.
constexpr std::size_t PendingReplyBound = 1536;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes = InputText(data + 1, size - 1);

  TelnetFilter whole;
  whole.Open();
  std::string wholeData = whole.Receive(bytes);
  std::string wholeReplies = whole.TakeReplies();

  TelnetFilter pieces;
  pieces.Open();
  std::string pieceData;
  std::string pieceReplies;
  std::size_t step = 1 + data[0] % 8;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    pieceData += pieces.Receive(bytes.substr(at, step));
    std::string replies = pieces.TakeReplies();
    Require(replies.size() <= PendingReplyBound);
    pieceReplies += replies;
  }
  Require(pieceData == wholeData);
  Require(wholeReplies.size() <= PendingReplyBound);
  if (wholeReplies.size() + 3 <= PendingReplyBound) Require(pieceReplies == wholeReplies);
  Require(wholeData.size() <= bytes.size());
  // An answer is three bytes and is owed at most once for each three-byte negotiation.
  Require(pieceReplies.size() <= bytes.size());

  // What the door sends, escaped, is read back by a filter as the same bytes (CR aside, which
  // telnet folds with what follows it).
  std::string plain;
  for (char byte : bytes)
    if (byte != '\r') plain += byte;
  TelnetFilter reader;
  Require(reader.Receive(TelnetFilter::Escape(plain)) == plain);
  return 0;
}
