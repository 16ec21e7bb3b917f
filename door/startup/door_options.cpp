// The door's options: read once at start-up, before anything is drawn, since they decide where
// the caller is.
#include "door/startup/door_options.h"

#include <string_view>

#include "platform/line/handed_line.h"
#include "platform/text/text_lines.h"

namespace {

// Whether this run's options are read, and what was wrong with them.
struct OptionsRead {
  bool Done = false;
  // Empty both before the reading and after a good one, so Done alone tells the two apart.
  std::optional<std::string> Mistake;
};
OptionsRead ThisRun;

// A descriptor number: decimal digits only, as a BBS's placeholder gives it.
std::optional<int> DescriptorNumber(std::string_view text) {
  // Nine digits at most keep the sum inside a 32-bit int: 999999999 fits, while ten digits could
  // overflow it. A sign, a blank or an empty text gives nothing rather than 0.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int number = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  return number;
}

}  // namespace

bool NodeNumberGiven(int argc, const char* const* argv) {
  return argc > 1 && argv[1][0] != '\0';
}

bool NodeNumberValid(std::string_view nodeText) {
  const long long node = NumberOf(nodeText);
  return node >= 1 && node <= 9;
}

bool OptionNamed(int argc, const char* const* argv, std::string_view option) {
  for (int i = 2; i < argc; ++i) {
    if (argv[i] == option) return true;
  }
  return false;
}

std::optional<std::string> ReadDoorOptions(int argc, const char* const* argv) {
  // Starting from the defaults keeps a second reading free of the first one's values. A mistake
  // returns at once, so the options before it stay set and those after it are not read.
  DoorOptions = DoorOptionFields();
  bool lineGiven = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view option = argv[i];
    // Null when the option is the last argument, which --socket and --drop each answer with their
    // own message.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (option == "--stdio" || option == "--socket") {
      if (lineGiven) return "Give one line only: --stdio or --socket N.";
      lineGiven = true;
      if (option == "--stdio") {
        DoorOptions.Line = LineKind::StandardIo;
        continue;
      }
      std::optional<int> descriptor = value ? DescriptorNumber(value) : std::nullopt;
      if (!descriptor) return "Option --socket needs the number of the caller's socket.";
      const std::string number = std::to_string(*descriptor);
      if (*descriptor <= LastStandardDescriptor)
        return "Option --socket " + number + " names standard input or output: use --stdio.";
      if (!DescriptorIsSocket(*descriptor))
        return "Option --socket " + number + ": no socket is open on descriptor " + number + ".";
      // Set only once the descriptor has passed both checks, so a refused --socket leaves Line as
      // Configured.
      DoorOptions.Line = LineKind::Socket;
      DoorOptions.SocketDescriptor = *descriptor;
      // Steps over the value, or the loop would take the 5 of --socket 5 for an unknown option.
      ++i;
    } else if (option == "--drop") {
      if (DoorOptions.DropFilePath) return "Option --drop is given twice.";
      if (value == nullptr || *value == '\0') return "Option --drop needs the drop file's path.";
      DoorOptions.DropFilePath = value;
      ++i;
    } else if (option == "--telnet") {
      DoorOptions.Telnet = true;
    } else if (option == "--utf8") {
      DoorOptions.Utf8 = true;
    } else if (option == "--check") {
      DoorOptions.Check = true;
    } else {
      return "Unknown option on the command line: " + std::string(option);
    }
  }
  return std::nullopt;
}

const std::optional<std::string>& TakeDoorOptions(int argc, const char* const* argv) {
  // Done stops a second reading even after a mistake. The reference handed out is to ThisRun
  // itself, so ResetDoorOptions empties the message for whoever still holds it.
  if (!ThisRun.Done) {
    ThisRun.Mistake = ReadDoorOptions(argc, argv);
    ThisRun.Done = true;
  }
  return ThisRun.Mistake;
}

void ResetDoorOptions() {
  DoorOptions = DoorOptionFields();
  ThisRun = OptionsRead();
}
