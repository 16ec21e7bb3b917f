// Reading a process's accounting from /proc.
#include "bench/proc_stats.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The number after "Name:" in a /proc status text, or -1.
std::int64_t StatusField(const std::string& status, const std::string& name) {
  std::size_t at = status.find("\n" + name + ":");
  if (at == std::string::npos) return -1;
  return std::stoll(status.substr(at + name.size() + 2));
}

}  // namespace

long TicksPerSecond() {
  return sysconf(_SC_CLK_TCK);
}

std::optional<ProcessAccount> ReadProcessAccount(pid_t pid) {
  std::string stat = ProcFile(pid, "stat");
  std::string status = "\n" + ProcFile(pid, "status");
  std::string schedstat = ProcFile(pid, "schedstat");
  // The command name in parentheses may hold blanks; the fields are counted after it.
  std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(nameEnd + 2));
  std::string field;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int skipped = 3; skipped <= 13; ++skipped) fields >> field;
  std::int64_t userTicks = 0;
  std::int64_t systemTicks = 0;
  fields >> userTicks >> systemTicks;
  if (!fields) return std::nullopt;

  ProcessAccount account;
  account.CpuTicks = userTicks + systemTicks;
  account.CpuNs = schedstat.empty() ? -1 : std::stoll(schedstat);
  account.VoluntarySwitches = StatusField(status, "voluntary_ctxt_switches");
  account.PeakResidentKiB = StatusField(status, "VmHWM");
  return account;
}
