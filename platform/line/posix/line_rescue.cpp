// The devices a crash must give back, in fixed slots that a signal handler can read.
#include "platform/line/posix/line_rescue.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

struct Rescue {
  volatile sig_atomic_t Used = 0;  // set once the fields below are complete
  int Descriptor = -1;
  bool HasSettings = false;
  termios Settings{};  // the terminal settings as found
  bool HasModemLines = false;
  int ModemLines = 0;          // TIOCM_ bits as found
  bool MadeExclusive = false;  // TIOCEXCL set by the door
  char LockPath[128] = {};     // the device's lock file, removed so that none is left stale
};

// Four COM ports, each with at most two descriptors.
std::array<Rescue, 8> Rescues;

}  // namespace

int KeepForRescue(int descriptor, const termios* settings, const int* modemLines,
                  bool madeExclusive, const char* lockPath) {
  for (std::size_t slot = 0; slot < Rescues.size(); ++slot) {
    Rescue& rescue = Rescues[slot];
    if (rescue.Used) continue;
    rescue.Descriptor = descriptor;
    rescue.HasSettings = settings != nullptr;
    if (settings != nullptr) rescue.Settings = *settings;
    rescue.HasModemLines = modemLines != nullptr;
    rescue.ModemLines = modemLines != nullptr ? *modemLines : 0;
    rescue.MadeExclusive = madeExclusive;
    rescue.LockPath[0] = '\0';
    if (lockPath != nullptr && std::strlen(lockPath) < sizeof rescue.LockPath)
      std::strcpy(rescue.LockPath, lockPath);
    rescue.Used = 1;
    return static_cast<int>(slot);
  }
  return -1;
}

void ForgetRescue(int slot) {
  if (slot >= 0 && slot < static_cast<int>(Rescues.size()))
    Rescues[static_cast<std::size_t>(slot)].Used = 0;
}

void RescueDevices() {
  for (Rescue& rescue : Rescues) {
    if (!rescue.Used) continue;
    rescue.Used = 0;
    if (rescue.HasSettings) tcsetattr(rescue.Descriptor, TCSANOW, &rescue.Settings);
    if (rescue.HasModemLines) ioctl(rescue.Descriptor, TIOCMSET, &rescue.ModemLines);
    if (rescue.MadeExclusive) ioctl(rescue.Descriptor, TIOCNXCL);
    if (rescue.LockPath[0] != '\0') unlink(rescue.LockPath);
  }
}
