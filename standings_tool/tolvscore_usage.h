// The standings tool's usage, as --help prints it: every action and what it does to the
// files, and the exit codes. The manual page says the same.
#pragma once

#include <string_view>

// Holds the whole help text as one compile-time constant, which main passes to AnswerUsageRequest
// before the standings tool itself starts. The raw string begins right after its opening
// parenthesis, so the output has no blank line at the top, and it ends with a line break of its
// own. A closing parenthesis followed directly by a double quote would end the literal early, so
// the wording must avoid that pair. Nothing ties the text to the code: the actions, options, exit
// codes 1 and 2 and the limit of 25 characters are checked in standings_tool.cpp and must be
// changed in both places.
inline constexpr std::string_view TolvscoreUsage =
    R"(Usage: tolvscore list [--json]
       tolvscore remove NAME
       tolvscore rename NAME NEW-NAME [--merge]
       tolvscore new-month [--crown]
       tolvscore bulletins
       tolvscore --help | --version

Lists and changes the month's standings of the Tolvex door. Run it in the
door's directory. Every change is made as a node stores a game: under the
lock on tolvex.lck, which it waits for while a node holds it (30 seconds at
most), each file rewritten whole into a new file renamed over the old one.
After every change, and for "bulletins", it writes every bulletin that the
nodes' configurations (tolvex1.cfg to tolvex9.cfg) name, as a store does.
Names are as the standings show them, such as "JANE DOE", in UTF-8.

Actions:
  list          print last month's champion and this month's standings;
                changes nothing
  remove NAME   take the player's record out of tolvex.dat
  rename NAME NEW-NAME
                give the player's record the new name (at most 25
                characters); a player of the new name already in the
                standings is refused, unless --merge is given
  new-month     start the month again: tolvex.dat is emptied; ruzazor.dat
                is kept, unless --crown is given
  bulletins     write every bulletin again now; changes nothing else

Options:
  --json        with list: one JSON object instead of the plain lines
  --merge       with rename: join the two records into the one of the new
                name, their scores added and their played days together
  --crown       with new-month: the leader becomes last month's champion
                in ruzazor.dat, as the month's turn does
  --help        print this help and end
  --version     print the version and end

Exit status:
  0             done
  1             no player of that name
  2             a mistake on the command line, or a rename to a name that is
                taken without --merge
  errno         a file cannot be read or written: the error number (110
                after 30 seconds of waiting for the lock)
  128+N         ended by signal N
)";
