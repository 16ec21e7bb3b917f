// The end of a visit by a file error, told to the caller on the line first.
#include "door/caller/file_error_end.h"

#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "door/serial/com_port.h"
#include "platform/seam/platform.h"

void EndForFileError(int errorNumber, std::string_view path) {
  if (!LocalMode && ComCarrier()) {
    ShowOnMessageRow("0;31;47m", FileErrorSentence);
    Delay(FileErrorShownMs);
  }
  ReportFileError(errorNumber, path);
}
