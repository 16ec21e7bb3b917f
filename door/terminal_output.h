// Terminal output: every byte that reaches the caller goes through SendText, which shows it on
// the local console and queues it for the serial line. Also the colour-and-cursor builder, the
// thousands separators of every score, and the speaker tone.
#pragma once

#include <string>
#include <string_view>

// HarmlessText, with which every outside text is shown, for the screens that include this.
#include "platform/cp437.h"

// "ESC[", the start of every ANSI sequence the door composes.
extern std::string EscPrefix;

void InitOutput();
void SendText(std::string_view text);
// Colours by PC index (foreground 0..15, background 0..7) and the cursor to row;col, one text.
void SetColorAt(int foreground, int background, int row, int column);
// Inserts "," between groups of three digits of a decimal whole number, in place.
void FormatThousands(std::string& text);
void PlayTone(unsigned hertz, unsigned milliseconds);
