// The set-up program's usage, as --help prints it: what it asks, the file it writes, and its
// exit codes. The manual page says the same.
#pragma once

#include <string_view>

inline constexpr std::string_view TolvsetUsage =
    R"(Usage: tolvset
       tolvset --help | --version

Writes the configuration file of one node of the Tolvex door. Run it in the
door's directory, once for every node. On a terminal it shows a full-screen
form; when standard input is not a terminal it reads one answer a line (LF or
CR LF) and writes a plain transcript.

The answers, in order: the BBS type (1 to 8), the node number (1 to 9), the
directory of the BBS's drop file, the port number (1 to 4, or COM1 to COM4), a
locked port rate (a number; empty: none), the ANSI bulletin and the plain-text
bulletin (empty: DaDave.ans and DaDave.asc). The form asks again for an answer
out of range; a script ends at it, and nothing is written.

Options:
  --help        print this help and end
  --version     print the version and end

Files:
  tolvexN.cfg   node N's configuration, in the current directory: written after
                the last answer, replacing the old one whole

Exit status:
  0             the file is written
  1             the input ended before the last answer; nothing is written
  2             a script's answer is longer than 126 characters, or out of
                range; nothing is written
  errno         the file cannot be written: the error number
  128+N         ended by signal N
)";
