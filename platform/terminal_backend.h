// The real platform: the sysop's Linux terminal as console and keyboard, the system clock, the
// speaker, and signals that end the program the orderly way.
#pragma once

// Installs the terminal backend: raw keyboard, the console drawn on the terminal, and an exit
// handler at the bottom of the chain that puts the terminal back as it was found.
void InstallTerminalPlatform();
