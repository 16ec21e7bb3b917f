// Terminal output: every byte that reaches the caller goes through SendText, which shows it on
// the local console and queues it for the serial line. Also the colour-and-cursor builder, the
// thousands separators of every score, and the speaker tone. It owns EscPrefix and LocalMode
// (door/caller/door_values.h).
#pragma once

#include <string>
#include <string_view>

#include "door/caller/door_values.h"

void InitOutput();
void SendText(std::string_view text);
// Colours by PC index (foreground 0..15, background 0..7) and the cursor to row;col, one text.
void SetColorAt(int foreground, int background, int row, int column);
// A line of the message row (22, from column 4) in the colours given ("0;31;47m"), drawn without
// moving the cursor that the screen below it is drawn with.
void ShowOnMessageRow(const std::string& colours, const std::string& text);
// Inserts "," between groups of three digits of a decimal whole number, in place.
void FormatThousands(std::string& text);
void PlayTone(unsigned hertz, unsigned milliseconds);
// EscPrefix and LocalMode as before InitOutput and the start-up.
void ResetTerminalOutput();
