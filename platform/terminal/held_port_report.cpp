// The report of a held COM port on the exit chain.
#include "platform/terminal/held_port_report.h"

#include <optional>
#include <string>

#include "platform/line/tty_line.h"
#include "platform/seam/platform.h"

namespace {

// The opener of the COM ports' devices that the install was given.
LineOpener InstalledOpener = nullptr;

// The report of a port that another program holds. The door goes on as with a port that
// cannot be opened, which draws on the console until the carrier is found lost, so the report
// is written at the end, below what the console then shows.
std::string HeldPortReport;
ExitHandler ReportAfterHeldPort = nullptr;

void ReportHeldPort() {
  SetExitHandler(ReportAfterHeldPort);
  int row = ConsoleCursorRow() < ScreenRows ? ConsoleCursorRow() + 1 : ScreenRows;
  ConsolePutAt(1, row, MakeAttribute(15, 0), HeldPortReport.substr(0, ScreenColumns));
}

// The installed opener, and the report of a port it found held put on the exit chain at once,
// as the port fails to open.
bool OpenLineReportingHeldPort(int port, Line& line) {
  // A note left by an open outside the opener is not this port's.
  TakeHeldTtyPort();
  bool opened = InstalledOpener(port, line);
  if (std::optional<HeldTtyPort> held = TakeHeldTtyPort()) {
    HeldPortReport = held->Port + " (" + held->Device + ") is in use by ";
    HeldPortReport += held->Holder > 0 ? "process " + std::to_string(held->Holder)
                                       : std::string("another program");
    ReportAfterHeldPort = GetExitHandler();
    SetExitHandler(ReportHeldPort);
  }
  return opened;
}

}  // namespace

LineOpener OpenerReportingHeldPort(LineOpener opener) {
  InstalledOpener = opener;
  return opener != nullptr ? OpenLineReportingHeldPort : nullptr;
}
