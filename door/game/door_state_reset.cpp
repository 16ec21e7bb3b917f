// The reset of one visit's values, from each module's own reset.
#include "door/game/door_state_reset.h"

#include "door/board/game_state_reset.h"
#include "door/caller/caller_input.h"
#include "door/caller/chat.h"
#include "door/caller/clock_texts.h"
#include "door/caller/line_keys.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "door/records/player_file.h"
#include "door/startup/door_options.h"
#include "door/startup/drop_file.h"
#include "door/startup/node_config.h"

void ResetDoorState() {
  ResetTerminalOutput();
  ResetLineKeys();
  ResetCallerInput();
  ResetChat();
  ResetClockTexts();
  ResetTimeLimit();
  ResetDropFile();
  ResetDoorOptions();
  ResetNodeConfig();
  ResetGameState();
  ResetPlayerState();
}
