// What the handed-over lines of every system share: how many are open, whether one is expected,
// and whether the host has hung up.
#include "platform/line/handed_line.h"

namespace {

// The host has hung up (SIGHUP, or its console closed); the program serves one caller, so this
// is for good.
bool HostHungUp = false;
// Handed-over lines open now, and whether the command line named one that is still to open.
int OpenLines = 0;
bool LineExpected = false;

}  // namespace

void CountHandedLine(int opened) {
  OpenLines += opened;
}

bool HostHungUpHandedLines() {
  return HostHungUp;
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
