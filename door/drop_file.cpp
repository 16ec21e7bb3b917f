// PLACEHOLDER
#include "door/drop_file.h"
CallerInfoFields CallerInfo;
bool LocalMode = false;
void ReadDropFile() {}
