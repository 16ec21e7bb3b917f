// The drop-file readers under any file a BBS, a broken disk or a hostile host could leave: the
// input's first byte chooses the BBS type (1 to 8), the rest is the file. Whatever the file
// holds, the reader returns, every particular keeps within what its layout allows, and the
// caller's name and minutes go on the User Info box and the status bar without harm.
#include <cstddef>
#include <cstdint>

#include "door/board/user_info.h"
#include "door/caller/time_limit.h"
#include "door/startup/drop_file.h"
#include "door/startup/node_config.h"
#include "fuzz/fuzz_platform.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "platform/text/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static InputFile file;
  file.Write(InputText(data + 1, size - 1));
  StartQuietDoor();
  NodeConfig.BbsType = std::string(1, static_cast<char>('1' + data[0] % 8));
  NodeConfig.DropFilePath = file.Path();

  int code = RunProgram([] {
    ReadDropFile();
    Require(CallerInfo.SpeedText.size() <= 4);
    Require(CallerInfo.FirstName.size() <= MaxTextLength);
    Require(CallerInfo.LastName.size() <= MaxTextLength);
    Require(CallerInfo.AnsiFlag.size() <= 10);
    // The door keeps the minutes as a number; the text is any the number rule reads.
    Require(CallerInfo.TimeAllowedText.size() <= MaxTextLength);
    // Drawn at the console only: a remote caller with no line would end at the first output.
    LocalMode = true;
    ShowUserInfo();
    ShowStatusBar();
  });
  // The file is there, so no designed end comes: the reader and the boxes simply return.
  Require(code == 0);
  Require(ConsoleCursorColumn() >= 1 && ConsoleCursorColumn() <= ScreenColumns);
  Require(ConsoleCursorRow() >= 1 && ConsoleCursorRow() <= ScreenRows);
  return 0;
}
