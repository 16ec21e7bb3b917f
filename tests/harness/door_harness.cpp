// The door as the fault and soak tests run it: the door's own program, with the platform seam
// set up first from the harness's leading options, which the door itself never has:
//
//   door_harness [--fault=TARGET,N,KIND[,every]] [--clock-offset=SECONDS] NODE [OPTIONS]
//
// --fault makes the Nth write of the line or of a file fail (tests/support/seam_faults.h);
// --clock-offset moves the clock the door reads by whole seconds, so that several doors share
// one faked moment (the month's end, say) while their delays and waits stay real.
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "door/game/door_program.h"
#include "platform/seam/platform.h"
#include "tests/support/seam_faults.h"

namespace {

long long ClockOffsetSeconds = 0;  // added to the system clock's time
bool Faulty = false;               // a fault is to be injected
SeamFault Fault;                   // the fault

tm OffsetNow(long* nanoseconds) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  time_t moved = now.tv_sec + static_cast<time_t>(ClockOffsetSeconds);
  tm local{};
  localtime_r(&moved, &local);
  if (nanoseconds != nullptr) *nanoseconds = now.tv_nsec;
  return local;
}

TimeOfDay OffsetTimeOfDay() {
  long nanoseconds = 0;
  tm local = OffsetNow(&nanoseconds);
  return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
          static_cast<int>(nanoseconds / 10000000)};
}

CalendarDate OffsetDate() {
  tm local = OffsetNow(nullptr);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The clock entries of the terminal platform replaced; the exit chain it set up is kept.
void MoveClock() {
  PlatformOps ops = InstalledPlatform();
  ops.ReadTimeOfDay = OffsetTimeOfDay;
  ops.ReadDate = OffsetDate;
  ExitHandler chain = GetExitHandler();
  InstallPlatform(ops);
  SetExitHandler(chain);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> arguments{argv[0]};
  int next = 1;
  for (; next < argc && std::strncmp(argv[next], "--", 2) == 0; ++next) {
    std::string option = argv[next];
    if (option.rfind("--fault=", 0) == 0 && ParseSeamFault(option.substr(8), Fault)) {
      Faulty = true;
    } else if (option.rfind("--clock-offset=", 0) == 0) {
      ClockOffsetSeconds = std::atoll(option.c_str() + 15);
    } else {
      return 2;
    }
  }
  for (; next < argc; ++next) arguments.push_back(argv[next]);
  int doorArgc = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  char** doorArgv = arguments.data();

  int code = RunDoorProgram(doorArgc, doorArgv, [] {
    if (ClockOffsetSeconds != 0) MoveClock();
    if (Faulty) InjectSeamFault(Fault);
  });
  // How many calls the fault struck, for the test to see that it was not aimed at nothing.
  if (Faulty) std::ofstream("fault-strikes") << SeamFaultsStruck() << "\n";
  return code;
}
