// The door's usage, as --help prints it: the command line, every option, the files it reads and
// writes, and its exit codes. The README's options table and the manual page say the same.
#pragma once

#include <string_view>

inline constexpr std::string_view DoorUsage =
    R"(Usage: tolvex NODE [OPTION]...
       tolvex --help | --version

Tolvex is a Keno game door. The BBS starts it in the directory that holds the
door's files, with the node number (1 to 9) as the first argument; the options
may follow it in any order.

Options:
  --stdio       the caller is on standard input and output (a pty, a socket or
                two pipes); there is no sysop console, and nothing is written
                to standard error
  --socket N    the caller is on the inherited socket with descriptor N
  --telnet      the line speaks telnet (with --stdio or --socket); without it
                the line is raw
  --utf8        the caller's terminal speaks UTF-8 rather than code page 437
  --drop PATH   the drop file, in place of the path on line 3 of tolvexN.cfg
  --check       start no visit: print what the node would read and do (each
                file found, the caller, the line, the shared files, the lock);
                the exit code is the one a visit would end with
  --help        print this help and end
  --version     print the version and end

Files, in the door's directory:
  tolvexN.cfg   node N's configuration, written by tolvset (read)
  tolvex.dat    the month's standings, shared by every node (rewritten)
  ruzazor.dat   last month's champion (rewritten)
  tolvex.lck    its lock serialises the nodes' changes to the two files above
  tolvex.log    lost carriers, five lines each, and nodes that could not
                start, a line each (appended)
  COM1..COM4    links to the serial devices, when present (else /dev/ttyS0..3)
The drop file (line 3 of tolvexN.cfg, or --drop) is read; the ANSI and
plain-text bulletins (lines 4 and 5) are rewritten at the end of every visit.

Exit status:
  0             every designed end of a visit: the visit over, time up,
                inactivity, a lost carrier
  2             no node number (this usage is printed on standard error), or an
                option that is unknown, lacks its value or names no socket
  3             the node cannot start: a node number other than 1 to 9, no
                configuration, no BBS type 1 to 8 on its line 3, or a drop
                file that is missing or names no caller (logged)
  errno         a file error that the door cannot handle: the error number
  128+N         ended by signal N
)";
