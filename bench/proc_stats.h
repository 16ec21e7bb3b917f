// A process's own accounting as the kernel keeps it in /proc: the CPU time it used, the times it
// went to sleep of its own accord (each such sleep ends in a wake-up), and its peak resident
// memory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

struct ProcessAccount {
  std::int64_t CpuTicks = 0;           // user and system time, in clock ticks (/proc/<pid>/stat)
  std::int64_t CpuNs = 0;              // time on the CPU in nanoseconds (/proc/<pid>/schedstat)
  std::int64_t VoluntarySwitches = 0;  // /proc/<pid>/status
  std::int64_t PeakResidentKiB = 0;    // VmHWM in /proc/<pid>/status
};

// Nothing when the process is gone.
std::optional<ProcessAccount> ReadProcessAccount(pid_t pid);
// Clock ticks a second.
long TicksPerSecond();
