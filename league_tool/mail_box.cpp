// Flow files, file boxes and inbound folders. A flow file line "^path" asks the mailer to send
// the file and remove it once sent; the busy flag is made with O_EXCL, so that the mailer and
// this program never write one node's flow file at once.
#include "league_tool/mail_box.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "league_tool/league_files.h"

namespace {

std::string Hex(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
  return text;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool EndsWithPacketName(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return end == ".tvl";
}

}  // namespace

OutboundPaths OutboundPathsOf(const std::string& outbound, int defaultZone,
                              const FtnAddress& address) {
  std::string folder = WithoutTrailingSlash(outbound);
  if (address.Zone != defaultZone) folder += "." + Hex(address.Zone, 3);
  std::string base = Hex(address.Net, 4) + Hex(address.Node, 4);
  if (address.Point != 0) {
    folder += "/" + base + ".pnt";
    base = Hex(address.Point, 8);
  }
  return {folder, folder + "/" + base + ".flo", folder + "/" + base + ".bsy"};
}

std::string FileBoxOf(const std::string& fileBoxes, const FtnAddress& address) {
  return WithoutTrailingSlash(fileBoxes) + "/" + std::to_string(address.Zone) + "." +
         std::to_string(address.Net) + "." + std::to_string(address.Node) + "." +
         std::to_string(address.Point);
}

int AttachToFlow(const OutboundPaths& paths, const std::string& file, bool& busy) {
  busy = false;
  if (int error = MakeFolders(paths.Folder)) return error;
  NewFile flag = MakeNewFile(paths.Busy, "", false);
  if (flag.MakeError == EEXIST) {
    busy = true;
    return 0;
  }
  if (flag.MakeError != 0) return flag.MakeError;
  int error = AppendToFile(paths.Flow, "^" + file + "\n");
  RemoveFile(paths.Busy);
  return error;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return names;
  for (const std::filesystem::directory_entry& entry : entries) {
    if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> InboundPackets(const std::vector<std::string>& folders) {
  std::vector<std::string> packets;
  for (const std::string& folder : folders)
    for (const std::string& name : FilesIn(folder))
      if (EndsWithPacketName(name)) packets.push_back(WithoutTrailingSlash(folder) + "/" + name);
  return packets;
}

int MakeFolders(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return error.value();
}
