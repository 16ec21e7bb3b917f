// The line layers: one table over a lower line, with the telnet filter or the UTF-8 forms as
// the transform, and a queue of transformed bytes that the lower line has not taken. The queue
// is bounded whatever the far side sends: the UART's bytes are taken only when it is empty, and
// the lower line is not read while answers to the far side's negotiations wait in it, so that a
// peer who floods negotiations and never reads is held back by the line itself.
#include "platform/line/line_layers.h"

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "platform/line/telnet_filter.h"
#include "platform/text/utf8.h"

namespace {

// The final flush of a closing layer waits at most this long for the line below.
constexpr int CloseFlushMs = 500;
constexpr int CloseFlushStepMs = 10;
// The lower line is read again only once fewer answers than this wait; one read adds at most
// the telnet filter's own bound of answers.
constexpr std::size_t MaxWaitingReplies = 1536;

enum class LayerKind { Telnet, Utf8 };

struct LayerLine {
  LayerKind Kind;
  Line Lower;               // the line the layer stands on
  std::string Waiting;      // transformed bytes the lower line has not taken yet
  std::size_t Replies = 0;  // of those, the answers to negotiations, at the end of Waiting
  bool Gone = false;        // the lower line reported its far side gone
  TelnetFilter Telnet;      // with LayerKind::Telnet
  Utf8LineDecoder Utf8;     // with LayerKind::Utf8
};

LayerLine& Of(void* state) {
  return *static_cast<LayerLine*>(state);
}

std::string Encode(LayerLine& layer, std::string_view bytes) {
  return layer.Kind == LayerKind::Telnet ? TelnetFilter::Escape(bytes) : EncodeLineUtf8(bytes);
}

// Neither transform makes more bytes than it takes.
std::string Decode(LayerLine& layer, std::string_view bytes) {
  if (layer.Kind == LayerKind::Utf8) return layer.Utf8.Decode(bytes);
  std::string data = layer.Telnet.Receive(bytes);
  std::string replies = layer.Telnet.TakeReplies();
  layer.Waiting += replies;
  layer.Replies += replies.size();
  return data;
}

// Offers the waiting bytes to the lower line; false once its far side is gone.
bool Flush(LayerLine& layer) {
  while (!layer.Gone && !layer.Waiting.empty()) {
    ssize_t taken = layer.Lower.Ops->Transmit(
        layer.Lower.State, reinterpret_cast<const std::uint8_t*>(layer.Waiting.data()),
        layer.Waiting.size());
    if (taken == LineGone) layer.Gone = true;
    if (taken <= 0) break;
    std::size_t sent = static_cast<std::size_t>(taken);
    std::size_t data = layer.Waiting.size() - layer.Replies;
    if (sent > data) layer.Replies -= sent - data;
    layer.Waiting.erase(0, sent);
  }
  return !layer.Gone;
}

ssize_t LayerReceive(void* state, std::uint8_t* buffer, std::size_t size) {
  LayerLine& layer = Of(state);
  if (!Flush(layer)) return LineGone;
  if (layer.Replies >= MaxWaitingReplies) return 0;
  // The lower line's bytes go into the buffer and their decoded form over them: the decoding is
  // made apart first, and is never longer.
  ssize_t count = layer.Lower.Ops->Receive(layer.Lower.State, buffer, size);
  if (count == LineGone) {
    layer.Gone = true;
    return LineGone;
  }
  if (count <= 0) return 0;
  std::string data = Decode(
      layer, std::string_view(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(count)));
  data.copy(reinterpret_cast<char*>(buffer), data.size());
  Flush(layer);
  return static_cast<ssize_t>(data.size());
}

ssize_t LayerTransmit(void* state, const std::uint8_t* bytes, std::size_t size) {
  LayerLine& layer = Of(state);
  if (!Flush(layer)) return LineGone;
  // The UART's bytes are taken only when nothing waits, so that the queue stays as short as one
  // offer transformed.
  if (!layer.Waiting.empty()) return 0;
  layer.Waiting = Encode(layer, std::string_view(reinterpret_cast<const char*>(bytes), size));
  return Flush(layer) ? static_cast<ssize_t>(size) : LineGone;
}

void LayerSetFormat(void* state, unsigned divisor, std::uint8_t lineControl) {
  LayerLine& layer = Of(state);
  layer.Lower.Ops->SetFormat(layer.Lower.State, divisor, lineControl);
}

void LayerSetModemControl(void* state, bool dataTerminalReady, bool requestToSend) {
  LayerLine& layer = Of(state);
  layer.Lower.Ops->SetModemControl(layer.Lower.State, dataTerminalReady, requestToSend);
}

LineStatus LayerReadStatus(void* state) {
  LayerLine& layer = Of(state);
  // Sampled at every service of the line: answers queued with nothing to send go out here.
  if (!Flush(layer)) return LineStatus();
  LineStatus status = layer.Lower.Ops->ReadStatus(layer.Lower.State);
  status.ClearToSend = status.ClearToSend && layer.Waiting.empty();
  return status;
}

int LayerAddWaits(void* state, LineWait* entries, int max, bool wantInput, bool wantOutput,
                  int* timeoutMs) {
  LayerLine& layer = Of(state);
  // Input that would not be read is not waited for, or the wait would never sleep.
  return layer.Lower.Ops->AddWaits(layer.Lower.State, entries, max,
                                   wantInput && layer.Replies < MaxWaitingReplies,
                                   wantOutput || !layer.Waiting.empty(), timeoutMs);
}

void LayerClose(void* state) {
  LayerLine* layer = static_cast<LayerLine*>(state);
  // The line goes back to the host as the door found it: the telnet hand-back follows
  // whatever is still waiting.
  if (layer->Kind == LayerKind::Telnet) layer->Waiting += layer->Telnet.Close();
  for (int waited = 0; Flush(*layer) && !layer->Waiting.empty() && waited < CloseFlushMs;
       waited += CloseFlushStepMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(CloseFlushStepMs));
  }
  layer->Lower.Ops->Close(layer->Lower.State);
  delete layer;
}

constexpr LineOps LayerOps = {LayerReceive,    LayerTransmit, LayerSetFormat, LayerSetModemControl,
                              LayerReadStatus, LayerAddWaits, LayerClose};

LayerLine& Wrap(Line& line, LayerKind kind) {
  auto* layer = new LayerLine{kind, line, {}, 0, false, {}, {}};
  line.Ops = &LayerOps;
  line.State = layer;
  return *layer;
}

}  // namespace

void AddTelnetLayer(Line& line) {
  LayerLine& layer = Wrap(line, LayerKind::Telnet);
  layer.Waiting = layer.Telnet.Open();
}

void AddUtf8Layer(Line& line) {
  Wrap(line, LayerKind::Utf8);
}
