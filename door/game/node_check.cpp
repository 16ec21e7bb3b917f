// The node's check: the start-up's own readers (the configuration, the drop file, the caller's
// line) run without their refusals, and the shared files probed without being opened for
// writing, so that nothing is drawn, created or changed.
#include "door/game/node_check.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "door/caller/door_values.h"
#include "door/game/check_probes.h"
#include "door/records/player_state.h"
#include "door/startup/caller_line.h"
#include "door/startup/comm_values.h"
#include "door/startup/door_options.h"
#include "door/startup/door_settings.h"
#include "door/startup/drop_file.h"
#include "door/startup/node_config.h"
#include "door/startup/node_refusal.h"
#include "platform/files/files.h"
#include "platform/line/tty_line.h"
#include "platform/seam/platform.h"
#include "platform/text/cp437.h"
#include "platform/text/text_lines.h"

namespace {

// The drop file that each BBS type reads, types 1 to 8.
constexpr std::string_view DropFileKinds[] = {
    "dorinfo1.def", "PCBoard.sys, 12.x", "pcboard.sys, 14.x", "Callinfo.bbs",
    "sfdoors.dat",  "door.sys",          "chain.txt",         "door32.sys",
};

void Say(NodeCheckReport& report, std::string_view label, const std::string& value) {
  report.Text += std::string(label) + ": " + value + "\n";
}

// A problem that would end the visit: the first decides the exit code.
void Problem(NodeCheckReport& report, int code, const std::string& what) {
  Say(report, "Problem", what);
  if (report.Code == 0) report.Code = code;
}

// Something the sysop should know that does not keep a visit from starting.
void Warn(NodeCheckReport& report, const std::string& what) {
  Say(report, "Warning", what);
}

// A path as the sysop's terminal may show it: absolute, and harmless, since a configuration or
// a drop file may hold any byte.
std::string ShownPath(const std::string& path) {
  std::error_code error;
  std::string whole = std::filesystem::absolute(path, error).lexically_normal().string();
  if (error) whole = path;
  // The door's folder itself, "/bbs/door/." made normal, is named without a slash at its end.
  if (whole.size() > 1 && whole.back() == '/') whole.pop_back();
  return HarmlessText(whole);
}

std::string ErrorWords(int error) {
  return std::strerror(error);
}

std::string FolderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

// A file that the door replaces whole (the standings, the champion, a bulletin): its folder
// must take the new file, and what stands at its path must be a file.
void CheckReplacedFile(NodeCheckReport& report, std::string_view label, const std::string& path) {
  const std::string shown = ShownPath(path);
  const int openError = FileOpenError(path);
  if (openError != 0 && openError != ENOENT) {
    Say(report, label, shown);
    Problem(report, openError, FileErrorText(openError, path));
    return;
  }
  const std::string folder = FolderOf(path);
  if (int error = FolderWritable(folder)) {
    Say(report, label, shown);
    Problem(report, error,
            "its folder " + ShownPath(folder) + " cannot take a new file: " + ErrorWords(error));
    return;
  }
  Say(report, label,
      shown + (openError == ENOENT ? " (not there yet; its folder can take it)"
                                   : " (can be rewritten)"));
}

// A file that the nodes write in place (the log): the file itself, or its folder when it is not
// there yet.
void CheckAppendedFile(NodeCheckReport& report, std::string_view label, const std::string& path) {
  const std::string shown = ShownPath(path);
  const int openError = FileOpenError(path);
  int error = openError;
  if (openError == 0) {
    error = FileWritableInPlace(path);
  } else if (openError == ENOENT) {
    error = FolderWritable(FolderOf(path));
  }
  Say(report, label,
      shown + (error != 0            ? ""
               : openError == ENOENT ? " (not there yet; its folder can take it)"
                                     : " (can be appended to)"));
  if (error != 0) Problem(report, error, FileErrorText(error, path));
}

void CheckLock(NodeCheckReport& report) {
  const std::string shown = ShownPath(LockFileName);
  const int error = LockFree(LockFileName);
  if (error == 0) {
    Say(report, "Lock", shown + " (free: it can be taken)");
  } else if (error == EAGAIN) {
    Say(report, "Lock", shown + " (held by another node now)");
    Warn(report, "a store waits for the lock, and gives up after 30 seconds");
  } else if (error == ENOENT) {
    if (int folderError = FolderWritable(".")) {
      Say(report, "Lock", shown);
      Problem(report, folderError, FileErrorText(folderError, LockFileName));
    } else {
      Say(report, "Lock", shown + " (not there yet; the first visit makes it)");
    }
  } else {
    Say(report, "Lock", shown);
    Problem(report, error, FileErrorText(error, LockFileName));
  }
}

// The optional settings file, and the web page it names.
void CheckSettings(NodeCheckReport& report) {
  const DoorSettingsFields settings = ReadDoorSettings();
  if (!settings.FoundPath) {
    Say(report, "Settings", std::string("none (no ") + SettingsFileName + ": no web page)");
    return;
  }
  Say(report, "Settings", ShownPath(*settings.FoundPath));
  if (settings.Error != 0) {
    Problem(report, settings.Error, FileErrorText(settings.Error, *settings.FoundPath));
    return;
  }
  for (const std::string& unknown : settings.UnknownKeys)
    Warn(report, "a line the door does not know in " + std::string(SettingsFileName) + ": " +
                     HarmlessText(unknown));
  if (settings.WebPagePath) {
    CheckReplacedFile(report, "Web page", ResolveDosPath(*settings.WebPagePath));
  } else {
    Say(report, "Web page", "none (no web_page line)");
  }
}

// The caller's line as the door would choose it (door/startup/caller_line).
void CheckCallersLine(NodeCheckReport& report) {
  const bool local = CallerInfo.SpeedText == LocalMark && DoorOptions.Line == LineKind::Configured;
  std::string layers;
  if (DoorOptions.Telnet) layers += ", telnet";
  if (DoorOptions.Utf8) layers += ", UTF-8";
  if (local) {
    Say(report, "Caller's line", "the local console only (the drop file marks a local caller)");
    Say(report, "Rate", "local");
    return;
  }
  if (DoorOptions.Line == LineKind::StandardIo) {
    Say(report, "Caller's line", "standard input and output (--stdio" + layers + ")");
  } else if (DoorOptions.Line == LineKind::Socket) {
    Say(report, "Caller's line",
        "the socket on descriptor " + std::to_string(DoorOptions.SocketDescriptor) + " (--socket" +
            layers + ")");
  } else if (int handle = TrustedDoor32Handle(); handle >= 0) {
    Say(report, "Caller's line",
        std::string(DropFileConnection.CommType == 2 ? "the socket" : "the terminal") +
            " on descriptor " + std::to_string(handle) + " that DOOR32.SYS names" + layers);
  } else if (std::uint16_t port = ChoosePort(NodeConfig.PortName); port != 0) {
    const std::string device = TtyDeviceOf(port);
    std::string shown = NodeConfig.PortName + " on " + ShownPath(device);
    std::error_code error;
    if (std::filesystem::is_symlink(device, error))
      shown += " (a link to " +
               HarmlessText(std::filesystem::read_symlink(device, error).string()) + ")";
    Say(report, "Caller's line", shown + layers);
    if (!std::filesystem::exists(device, error))
      Warn(report, "the port's device does not exist: the caller would meet a lost carrier");
  } else {
    Say(report, "Caller's line", "none: line 1 names none of COM1 to COM4");
    Warn(report, "the caller would meet a lost carrier at once");
  }
  const std::optional<std::uint32_t> rate =
      ChoosePortRate(NodeConfig.LockedRate, CallerInfo.SpeedText);
  if (rate == 0u) {
    Say(report, "Rate", "none: the drop file gives the caller no speed");
  } else if (rate) {
    Say(report, "Rate",
        std::to_string(*rate) +
            (NodeConfig.LockedRate == "NO" ? " (the caller's speed)" : " (locked on line 2)"));
  } else {
    Say(report, "Rate", "the port's own (line 2 names no rate that the door sets)");
  }
}

// The configuration and the drop file; false when the node could not start from them.
bool CheckNodeFiles(NodeCheckReport& report) {
  const std::string configPath = ResolveDosPath(NodeConfigName());
  std::optional<std::string> config = ReadWholeFile(configPath);
  if (!config) {
    const int error = errno;
    if (error == ENOENT) {
      Problem(report, NodeCannotStartCode, "no " + NodeConfigName() + " in the door's directory");
    } else {
      Problem(report, error, FileErrorText(error, configPath));
    }
    return false;
  }
  Say(report, "Configuration", ShownPath(configPath));
  TakeNodeConfigText(*config);
  if (!BbsTypeKnown()) {
    Problem(report, NodeCannotStartCode,
            "line 3 of " + NodeConfigName() + " names no BBS type 1 to 8");
    return false;
  }
  Say(report, "BBS type",
      NodeConfig.BbsType + " (" + std::string(DropFileKinds[NodeConfig.BbsType[0] - '1']) + ")");
  const std::string dropPath = ResolveDosPath(NodeConfig.DropFilePath);
  std::string given = ShownPath(dropPath);
  if (DoorOptions.DropFilePath) given += " (from --drop)";
  Say(report, "Drop file", given);
  std::optional<std::string> drop = ReadWholeFile(dropPath);
  if (!drop) {
    Problem(report, NodeCannotStartCode,
            DropFileCause(std::string("cannot be read: ") + ErrorWords(errno)));
    return false;
  }
  TakeDropFileText(*drop);
  if (!CallerNamed()) {
    Problem(report, NodeCannotStartCode, DropFileCause(NoCallerCause));
    return false;
  }
  std::string name = CallerInfo.FirstName;
  if (!name.empty() && !CallerInfo.LastName.empty()) name += " ";
  name += CallerInfo.LastName;
  Say(report, "Caller", Cp437TextToUtf8(HarmlessText(name)));
  Say(report, "Time allowed", std::to_string(NumberOf(CallerInfo.TimeAllowedText)) + " minutes");
  Say(report, "ANSI", CallerInfo.AnsiFlag == "0" ? "not set: the caller is asked first" : "yes");
  return true;
}

}  // namespace

NodeCheckReport CheckNode(int argc, const char* const* argv) {
  NodeCheckReport report;
  NodeText = argc > 1 ? argv[1] : "";
  Say(report, "Node", HarmlessText(NodeText));
  if (!NodeNumberValid(NodeText)) {
    Problem(report, NodeCannotStartCode,
            "node " + HarmlessText(NodeText) + " is not one of the nodes 1 to 9");
  } else if (const std::optional<std::string>& mistake = TakeDoorOptions(argc, argv)) {
    Problem(report, BadOptionExitCode, HarmlessText(*mistake));
  } else {
    Say(report, "Door's folder", ShownPath("."));
    if (CheckNodeFiles(report)) {
      CheckCallersLine(report);
      CheckReplacedFile(report, "ANSI bulletin", ResolveDosPath(NodeConfig.AnsiBulletinPath));
      CheckReplacedFile(report, "Plain-text bulletin",
                        ResolveDosPath(NodeConfig.AsciiBulletinPath));
      CheckReplacedFile(report, "Standings", PlayerFileName);
      CheckReplacedFile(report, "Champion", ChampionFileName);
      CheckAppendedFile(report, "Log", "tolvex.log");
      CheckLock(report);
      CheckSettings(report);
    }
  }
  Say(report, "Result",
      report.Code == 0 ? std::string("a visit can start (exit code 0)")
                       : "a visit would end with exit code " + std::to_string(report.Code));
  return report;
}
