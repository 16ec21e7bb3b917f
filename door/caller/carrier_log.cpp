// The door's log, tolvex.log: entries appended whole; the carrier-loss entry, five lines, then
// the designed end.
#include "door/caller/carrier_log.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "door/caller/caller_name.h"
#include "door/caller/clock_texts.h"
#include "door/caller/door_values.h"
#include "door/serial/com_port.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "platform/text/cp437.h"

namespace {

constexpr const char* LogName = "tolvex.log";

// The entry with each of its CR LF lines made harmless; a line ending of another kind inside a
// line is no line ending of the log.
std::string HarmlessLines(std::string_view entry) {
  std::string text;
  for (std::size_t start = 0; start < entry.size();) {
    std::size_t end = entry.find("\r\n", start);
    if (end == std::string_view::npos) end = entry.size();
    text += HarmlessText(entry.substr(start, end - start));
    if (end < entry.size()) text += "\r\n";
    start = end + 2;
  }
  return text;
}

}  // namespace

// Up to nine nodes append to the one log. The whole entry goes to the file in one write to a
// descriptor opened for appending, which the system places at the end in one step: another
// node's entry comes before or after it, never inside it. A disk that fills part-way through
// an entry would leave a piece of it, which every later entry would follow; so the nodes append
// under a lock on the log, and a piece is cut off again, leaving the log whole entries
// (AppendToSharedFile).
//
// A FIFO, a device or a folder in the log's place is refused with a file error: opening it
// could wait for ever for a reader, which is no way to end a visit whose caller has gone.
//
// Every line goes in harmless: a sysop reads the log with cat or tail -f, and a name or a path
// that came from outside must not steer the sysop's terminal.
void AppendToLog(const std::string& entry) {
  const std::string text = HarmlessLines(entry);
  const int error = AppendToSharedFile(LogName, text).OpenError;
  // A log that cannot be written is not reported, but one that is no file is.
  if (error == EINVAL || error == EISDIR) ReportFileError(error, LogName);
}

namespace {

// The five CR LF lines of an entry, for the date, time and caller as they stand now.
std::string CarrierLossEntry() {
  const std::string lines[] = {
      "  Tolvex On-Line Game error checking   ",
      "          carrier dropped!!           ",
      "       On " + DateText + "  At " + ClockText,
      "           by " + ShownCallerName(),
      std::string("  ") + std::string("────═══════════════════════════────"_cp437),
  };
  std::string entry;
  for (const std::string& line : lines) entry += line + "\r\n";
  return entry;
}

}  // namespace

void LogCarrierLoss() {
  GetDateTexts();
  std::string hhmm;
  GetClockTexts(hhmm);
  AppendToLog(CarrierLossEntry());
  EndSession();
}

void CheckCarrier() {
  if (!LocalMode && !ComCarrier()) LogCarrierLoss();
}
