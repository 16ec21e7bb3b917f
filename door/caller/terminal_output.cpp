// Terminal output: the one way a byte reaches the caller.
#include "door/caller/terminal_output.h"

#include "door/caller/carrier_log.h"
#include "door/serial/com_port.h"
#include "platform/seam/platform.h"
#include "platform/text/screen_model.h"

// Colour, cursor and message-row texts start their sequences with EscPrefix, so InitOutput has to
// run before them, and they leave through SendText.
void InitOutput() {
  EscPrefix = "\x1b[";
}

void SendText(std::string_view text) {
  ConsoleWrite(text);
  if (LocalMode) return;
  // Does not return once the carrier is gone, so nothing is queued for a dead line.
  CheckCarrier();
  ComPutString(text);
}

void SetColorAt(int foreground, int background, int row, int column) {
  // The bright colours 8..15 are the dark ones in bold.
  bool bright = foreground >= 8;
  // The 0 clears bold left by an earlier colour; foreground 14 becomes bold with table entry 6.
  std::string text = EscPrefix + (bright ? "1;3" : "0;3");
  text += std::to_string(AnsiColourOfPc[bright ? foreground - 8 : foreground]);
  text += ";4";
  text += std::to_string(AnsiColourOfPc[background & 7]);
  text += "m" + EscPrefix + std::to_string(row) + ";" + std::to_string(column) + "H";
  SendText(text);
}

void ShowOnMessageRow(const std::string& colours, const std::string& text) {
  SendText(EscPrefix + "s" + EscPrefix + colours + EscPrefix + "22;4H" + text + EscPrefix + "u");
}

void FormatThousands(std::string& text) {
  std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
  // Goes from the right, so positions still to come do not shift: "-1234567" gets commas at 5,
  // then 2.
  for (std::size_t digits = text.size() - sign; digits > 3; digits -= 3) {
    text.insert(sign + digits - 3, ",");
  }
}

void PlayTone(unsigned hertz, unsigned milliseconds) {
  SoundOn(hertz);
  Delay(milliseconds);
  SoundOff();
}

void ResetTerminalOutput() {
  EscPrefix.clear();
  LocalMode = false;
}
