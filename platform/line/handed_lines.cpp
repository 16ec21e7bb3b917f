// What the handed-over lines of every system share: how many are open, whether one is expected,
// whether the host has hung up, and why the last open was refused.
#include "platform/line/handed_line.h"

#include <utility>

namespace {

// The host has hung up (SIGHUP, or its console closed); the program serves one caller, so this
// is for good.
bool HostHungUp = false;
// Handed-over lines open now, and whether the command line named one that is still to open.
int OpenLines = 0;
bool LineExpected = false;
// The last open of a descriptor that failed while the descriptor was open.
HandedLineRefusal LastRefusal;

}  // namespace

void CountHandedLine(int opened) {
  OpenLines += opened;
}

bool HostHungUpHandedLines() {
  return HostHungUp;
}

void NoteHandedLineRefusal(HandedLineRefusal refusal) {
  LastRefusal = std::move(refusal);
}

HandedLineRefusal TakeHandedLineRefusal() {
  return std::exchange(LastRefusal, {});
}

bool HandedLineOpen() {
  return OpenLines > 0;
}

void ExpectHandedLine() {
  LineExpected = true;
}

bool HangUpHandedLines() {
  HostHungUp = true;
  return HandedLineOpen() || LineExpected;
}

void ResetHandedLines() {
  HostHungUp = false;
  LineExpected = false;
}
