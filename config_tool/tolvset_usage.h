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

The answers, in order: the BBS type (1 to 7), the node number, the directory
of the BBS's drop file, the port number (1 to 4), a locked port rate (empty:
none), the ANSI bulletin and the plain-text bulletin (empty: DaDave.ans and
DaDave.asc).

Options:
  --help        print this help and end
  --version     print the version and end

Files:
  tolvexN.cfg   node N's configuration, in the current directory: written after
                the last answer, replacing the old one whole

Exit status:
  0             the file is written
  1             the input ended before the last answer; nothing is written
  errno         the file cannot be written: the error number
  128+N         ended by signal N
)";
