// The node configuration file "tolvex" + node + ".cfg" and the door's start-up on it: the step
// that settles where the caller is. The options (door/startup/door_options) may name a line the
// BBS handed over; the drop file (door/startup/drop_file) may mark the caller as local
// (LocalMark) or name the caller's connection; LoadNodeConfig weighs the two into LocalMode and,
// for a remote caller, opens the port, whose device door/startup/caller_line chooses. NodeConfig
// and NodeText are in door/startup/comm_values.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/startup/comm_values.h"

void LoadNodeConfig();
// The configuration file's name for the node: "tolvex" + NodeText + ".cfg".
std::string NodeConfigName();
// The configuration's five lines into NodeConfig, the options' drop file in place of line 3's.
void TakeNodeConfigText(const std::string& text);
// Whether line 3 names one of the BBS types 1 to 8, whose drop file the door can read.
bool BbsTypeKnown();
// Why a drop file that names no caller is refused.
inline constexpr const char* NoCallerCause = "gives no caller's name";
// NodeConfig and NodeText as before the start-up.
void ResetNodeConfig();

// The port number that a port name opens, 1 to 4, or 0 when it names none of the four.
std::uint16_t ChoosePort(std::string_view portName);
// The rate the port is set to for a locked rate and the caller's speed, or nothing when the
// port keeps the rate it had.
std::optional<std::uint32_t> ChoosePortRate(std::string_view lockedRate,
                                            std::string_view speedText);
