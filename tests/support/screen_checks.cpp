// Checks of what a screen shows.
#include "tests/support/screen_checks.h"

testing::AssertionResult ShowsTextIn(const ScreenModel& screen, int column, int row,
                                     std::string_view cp437Text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < cp437Text.size(); ++i) {
    int at = column + static_cast<int>(i);
    const ScreenCell& cell = screen.Cell(at, row);
    bool blank = cp437Text[i] == ' ';
    bool sameColour = blank ? AttributeBackground(cell.Attribute) == AttributeBackground(attribute)
                            : cell.Attribute == attribute;
    if (cell.Character != static_cast<std::uint8_t>(cp437Text[i]) || !sameColour) {
      return testing::AssertionFailure()
             << "column " << at << " of row " << row << " holds character " << int{cell.Character}
             << " in attribute " << int{cell.Attribute} << "; the row is \"" << screen.RowText(row)
             << "\"";
    }
  }
  return testing::AssertionSuccess();
}
