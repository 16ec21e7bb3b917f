// The pick panel's text and the command bar, drawn with SendText in the board's colours.
#include "door/board/pick_panel.h"

#include <string>

#include "door/caller/terminal_output.h"

void DrawPickPanelText(bool blankRows) {
  SendText(EscPrefix + "1;37;47m" + EscPrefix + "14;60H Choose 20 numbers ");
  SendText(EscPrefix + "15;60H between 1 and 80  ");
  SendText(EscPrefix + "16;60H and Press Enter.  ");
  if (blankRows) {
    for (int panelRow = 17; panelRow <= 21; ++panelRow)
      SendText(EscPrefix + std::to_string(panelRow) + ";60H" + std::string(19, ' '));
  }
  SendText(EscPrefix + "0;30;47m" + EscPrefix + "22;4H" + std::string(56, ' '));
  SendText(EscPrefix + "20;60H ( )edraw  ( )uit  ");
  SendText(EscPrefix + "20;62H" + EscPrefix + "1;33;47mR" + EscPrefix + "20;72HQ");
  DrawCommandBar();
}

void DrawCommandBar() {
  SendText(EscPrefix + "22;5H" + EscPrefix + "0;30;47mYour Picks [  ] Count [  ]");
  SendText(EscPrefix + "22;34H" + EscPrefix + "0;30;47m( )ndo Last Selection" +
           std::string(15, ' '));
  SendText(EscPrefix + "22;35H" + EscPrefix + "1;33;47mU");
  SendText(EscPrefix + "22;60H" + EscPrefix + "0;30;47m( )tart Picks NOW");
  SendText(EscPrefix + "22;61H" + EscPrefix + "1;33;47mS");
}
