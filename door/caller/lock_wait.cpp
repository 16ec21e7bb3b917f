// The wait for the shared files' lock as the caller and the sysop meet it.
#include "door/caller/lock_wait.h"

#include <cerrno>
#include <string>

#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "platform/seam/platform.h"

namespace {

// A store takes a few milliseconds; a wait longer than this is worth a word to the caller.
constexpr unsigned NoteAfterMs = 1000;
constexpr unsigned ForcedEndMs = 3000;
const std::string WaitingNote = "Waiting for another node to finish with the standings...";
const std::string GivingUpNote = "Another node keeps the standings busy: please call again later.";

// The note is up on the caller's screen and the sysop's.
bool NoteShown = false;

}  // namespace

void WatchLockWait(unsigned waitedMs) {
  // A wait that a signal or a hang-up ended left no note to take away.
  if (waitedMs == 0) NoteShown = false;
  CheckTimeLeft();
  if (waitedMs >= NoteAfterMs && !NoteShown) {
    NoteShown = true;
    ShowOnMessageRow("0;31;47m", WaitingNote);
  }
}

void EndLockWatch() {
  if (!NoteShown) return;
  NoteShown = false;
  ShowOnMessageRow("0;30;47m", std::string(WaitingNote.size(), ' '));
}

void GiveUpLockWait(std::string_view lockPath) {
  NoteShown = false;
  ShowOnMessageRow("0;31;47m", GivingUpNote);
  Delay(ForcedEndMs);
  // The sysop's console also names the file that stayed locked, and the exit code says why.
  ReportFileError(ETIMEDOUT, lockPath);
}
