// The ways a mailer takes files, as the exchange uses them: a Binkley-style outbound (a flow
// file per node listing the files to send, and the busy flag a mailer holds while it works on
// the node), a file box per node that the mailer sends whole, and the inbound folders where
// received files land.
#pragma once

#include <string>
#include <vector>

#include "door/league/league_roster.h"

// The paths of a node in a Binkley-style outbound: the zone's folder (the outbound itself for
// the default zone, "outbound.zzz" in hex for another), the normal-flavour flow file and the
// busy flag, "nnnnffff.flo" and ".bsy" (in "nnnnffff.pnt/0000pppp" for a point).
struct OutboundPaths {
  std::string Folder;
  std::string Flow;
  std::string Busy;
};
OutboundPaths OutboundPathsOf(const std::string& outbound, int defaultZone,
                              const FtnAddress& address);

// A node's file box under the folder of file boxes: "zone.net.node.point".
std::string FileBoxOf(const std::string& fileBoxes, const FtnAddress& address);

// Lists file in the node's flow file, to be sent and then removed by the mailer, under the
// busy flag, which this program holds while it writes. Busy when the mailer (or another
// program) holds the flag: nothing is written then. 0, or the error number.
int AttachToFlow(const OutboundPaths& paths, const std::string& file, bool& busy);

// The league's packet files (names ending in ".tvl") in the folders, in folder order and then
// name order.
std::vector<std::string> InboundPackets(const std::vector<std::string>& folders);

// The names of the regular files in a folder, in name order; none when it cannot be read.
std::vector<std::string> FilesIn(const std::string& folder);

// Makes a folder and those above it; 0, or the error number.
int MakeFolders(const std::string& folder);
