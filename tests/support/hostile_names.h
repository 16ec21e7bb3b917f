// Names a hostile caller or a careless BBS may put in a drop file or a player file, each with
// what any screen or log must show of it: every control character one "?".
#pragma once

#include <array>
#include <ostream>
#include <string_view>

struct HostileName {
  std::string_view Given;  // the bytes as they come
  std::string_view Shown;  // what a screen or the log shows
};

inline constexpr std::array<HostileName, 8> HostileNames = {{
    // Clears both screens, and retitles the sysop's window.
    {"\x1b[2JEVE", "?[2JEVE"},
    {"EVE\x1b]0;pwned\x07", "EVE?]0;pwned?"},
    // Backspace, Shift Out and DEL; a line of its own in the log; NUL and Ctrl-Z.
    {"E\bV\x0e"
     "E\x7f",
     "E?V?E?"},
    {"EVE\r\nX", "EVE??X"},
    {std::string_view("E\0V\x1a"
                      "E",
                      5),
     "E?V?E"},
    // CSI and NEL as UTF-8 writes them.
    {"EVE\xc2\x9b"
     "31m",
     "EVE?31m"},
    {"EVE\xc2\x85", "EVE?"},
    // Letters of code page 437, and a no-break space in UTF-8, stay.
    {"\x82VE \x8e\xc2\xa0", "\x82VE \x8e\xc2\xa0"},
}};

// A test's name for the case: what is shown.
inline void PrintTo(const HostileName& name, std::ostream* out) {
  *out << '"' << name.Shown << '"';
}
