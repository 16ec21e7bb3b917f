// The choice of the caller's line. The command line says best where the caller is, since hosts
// fill DOOR32.SYS inconsistently; only without such an option is the file's connection used,
// and then only when its handle is what its comm type says. A handle among the door's own
// standard descriptors is the console's, never the caller's.
#include "door/startup/caller_line.h"

#include <climits>
#include <string>

#include "door/caller/door_values.h"
#include "door/startup/comm_values.h"
#include "platform/line/handed_line.h"
#include "platform/line/line_layers.h"
#include "platform/line/tty_line.h"

namespace {

constexpr long long CommTypeSerial = 1;
constexpr long long CommTypeTelnet = 2;

}  // namespace

int TrustedDoor32Handle() {
  const DropFileConnectionFields& connection = DropFileConnection;
  if (!connection.Named || connection.Handle <= LastStandardDescriptor ||
      connection.Handle > INT_MAX)
    return -1;
  int handle = static_cast<int>(connection.Handle);
  if (connection.CommType == CommTypeTelnet && DescriptorIsSocket(handle)) return handle;
  if (connection.CommType == CommTypeSerial && DescriptorIsTerminal(handle)) return handle;
  return -1;
}

namespace {

bool OpenDevice(int port, Line& line) {
  switch (DoorOptions.Line) {
    case LineKind::StandardIo:
      return OpenStandardIoLine(line);
    case LineKind::Socket:
      return OpenSocketLine(DoorOptions.SocketDescriptor, line);
    case LineKind::Configured:
      break;
  }
  int handle = TrustedDoor32Handle();
  if (handle < 0) return OpenTtyLine(port, line);
  if (DropFileConnection.CommType == CommTypeTelnet) return OpenSocketLine(handle, line);
  // A serial handle is a tty the host opened: the door opens it anew, to set it up as its own,
  // and leaves the claim on the port to the host.
  return OpenTtyLineAt("/proc/self/fd/" + std::to_string(handle), line, TtyClaim::Handed);
}

}  // namespace

bool CallerLineHandedOver() {
  return DoorOptions.Line != LineKind::Configured || TrustedDoor32Handle() >= 0;
}

bool OpenCallerLine(int port, Line& line) {
  if (!OpenDevice(port, line)) return false;
  // Telnet is next to the device; UTF-8 stands above it, next to the UART.
  if (DoorOptions.Telnet) AddTelnetLayer(line);
  if (DoorOptions.Utf8) AddUtf8Layer(line);
  return true;
}
