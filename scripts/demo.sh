#!/usr/bin/env bash
# Builds the door and runs it as node 1 for a caller at the local console, in a demo directory
# that holds the node's configuration and a drop file of the BBS.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$jobs" --target tolvex

mkdir -p demo-node
cd demo-node
# The configuration as the set-up program writes it: port, locked rate, BBS type and drop
# file, the two bulletins. Lines end with CR LF, as on the PC.
printf '%s\r\n' "COM1" "NO" "1 dorinfo1.def" "DaDave.ans" "DaDave.asc" > tolvex1.cfg
# The drop file of a caller at the local console ("0 BAUD"), with 60 minutes left.
printf '%s\r\n' "DEMO BBS" "SYSOP" "" "COM0" "0 BAUD,N,8,1" " 0" "DEMO" "CALLER" \
  "Springfield" "1" "100" "60" > dorinfo1.def

exec ../build/release/game/tolvex 1
