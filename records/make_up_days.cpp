// Make-up days. Until missed days are kept in the player file there is never a day to make up,
// which the caller sees as declining: LastKey "Q".
#include "records/make_up_days.h"

#include "door/caller_input.h"

void MakeUpDays() {
  LastKey = "Q";
}
