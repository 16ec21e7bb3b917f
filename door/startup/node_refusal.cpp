// A node that cannot start, reported to everyone who waits for it: the sysop, the caller and
// the BBS.
#include "door/startup/node_refusal.h"

#include "door/caller/carrier_log.h"
#include "door/caller/clock_texts.h"
#include "door/serial/com_port.h"
#include "door/startup/caller_line.h"
#include "door/startup/comm_values.h"
#include "platform/seam/platform.h"

namespace {

// A caller whom the BBS handed over is on the line before any configuration is read: the port
// that stands for that line can be opened without one. A caller on the node's COM port cannot
// be reached before the configuration names the port.
// Whether the caller was told: the line opened, and its far side is there.
bool TellCaller() {
  if (!CallerLineHandedOver()) return false;
  std::uint16_t result = 0;
  ComOpen(1, result);
  ComPutString(std::string(NodeCannotStartSentence) + "\r\n");
  return ComCarrier();
}

void TellAndLog(const std::string& cause) {
  const bool told = TellCaller();
  GetDateTexts();
  std::string hhmm;
  GetClockTexts(hhmm);
  AppendToLog("Node " + NodeText + " could not start on " + DateText + " at " + ClockText + ": " +
              cause + "\r\n");
  if (told) Delay(NodeCannotStartShownMs);
}

}  // namespace

void RefuseNode(const std::string& cause) {
  TellAndLog(cause);
  EndProgram(NodeCannotStartCode);
}

void RefuseNodeForFileError(int errorNumber, const std::string& path) {
  TellAndLog(FileErrorText(errorNumber, path));
  ReportFileError(errorNumber, path);
}
