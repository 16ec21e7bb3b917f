// The carrier-loss log: what the door does when a remote caller's carrier is gone. The entry
// goes to tolvex.log in the current directory, which every node appends to.
#pragma once

// Writes the entry for the moment of the loss and ends the program the designed way.
[[noreturn]] void LogCarrierLoss();