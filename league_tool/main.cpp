// tolvleague, the league's program for the sysop and the event scheduler: "keygen [PATH]",
// "check", "exchange" and the coordinator's "sign-roster [KEY]", run in the door's folder.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "door/league/league_settings.h"
#include "league_tool/league_commands.h"
#include "platform/seam/quiet_backend.h"
#include "platform/terminal/program_usage.h"

namespace {

constexpr std::string_view Usage =
    "Usage: tolvleague COMMAND, in the door's folder\n"
    "  keygen [PATH]  make this board's key: the secret to PATH (the [league] key, or\n"
    "                 league.key), mode 0600, never over a file; prints the public key\n"
    "  check          read the settings, the roster and the key, try the folders\n"
    "  exchange       send this board's month, apply the packets received, write the\n"
    "                 league table and bulletins\n"
    "  sign-roster [KEY]\n"
    "                 the coordinator: sign the roster with the coordinator's key (KEY,\n"
    "                 or the [league] key) and send it to every other board\n"
    "Exit codes: 0 done (a replayed packet is only logged), 1 a received packet refused\n"
    "(see the league log), 2 a mistake in the command, 3 a set-up fault, 4 a file fault.\n";

}  // namespace

int main(int argc, char** argv) {
  // The file layer's waits go through the platform; there is no console here.
  if (std::optional<int> answer = AnswerUsageRequest(argc, argv, "tolvleague", Usage)) {
    return *answer;
  }
  InstallQuietPlatform();
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "keygen" && argc <= 3) {
    return MakeLeagueKey(argc == 3 ? argv[2] : LoadLeagueSettings().SecretKey);
  }
  if (command == "check" && argc == 2) return CheckLeague();
  if (command == "exchange" && argc == 2) return RunLeagueExchange();
  if (command == "sign-roster" && argc <= 3)
    return SignRoster(argc == 3 ? argv[2] : LoadLeagueSettings().SecretKey);
  std::fwrite(Usage.data(), 1, Usage.size(), stderr);
  return LeagueUsageMistake;
}
