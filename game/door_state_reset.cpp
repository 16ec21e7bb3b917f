// The reset of one visit's values, from each module's own reset.
#include "game/door_state_reset.h"

#include "comm/door_options.h"
#include "comm/node_config.h"
#include "door/caller_input.h"
#include "door/chat.h"
#include "door/clock_texts.h"
#include "door/drop_file.h"
#include "door/line_keys.h"
#include "door/terminal_output.h"
#include "door/time_limit.h"
#include "game/game_state_reset.h"
#include "records/player_file.h"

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
