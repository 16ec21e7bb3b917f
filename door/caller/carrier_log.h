// The carrier-loss log: what the door does when a remote caller's carrier is gone. The entry
// goes to tolvex.log in the current directory, which every node appends to; so do the other
// entries of the door's log.
#pragma once

#include <string>

// Appends an entry (its lines each ended with CR LF) to tolvex.log in one piece: another
// node's entry comes before or after it, never inside it. Each line is written harmless
// (platform/text/cp437.h). A log that cannot be written is not
// reported; a FIFO, a device or a folder in its place is a file error.
void AppendToLog(const std::string& entry);

// Writes the entry for the moment of the loss and ends the program the designed way.
[[noreturn]] void LogCarrierLoss();
// The one carrier test: a remote caller without carrier is logged and the program ends; a
// caller at the local console has no carrier to lose.
void CheckCarrier();
