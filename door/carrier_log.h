// The carrier-loss log: what the door does when a remote caller's carrier is gone. The entry
// goes to tolvex.log in the current directory, which every node appends to.
#pragma once

// Writes the entry for the moment of the loss and ends the program the designed way.
[[noreturn]] void LogCarrierLoss();
// The one carrier test: a remote caller without carrier is logged and the program ends; a
// caller at the local console has no carrier to lose.
void CheckCarrier();
