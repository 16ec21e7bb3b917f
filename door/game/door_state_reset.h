// The reset of every value that one visit of the door leaves behind, for a process that runs
// several visits: the tests and the fuzz targets.
#pragma once

// Puts every shared value of the door back to its program-start value.
void ResetDoorState();
