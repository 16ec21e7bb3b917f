#!/usr/bin/env bash
# Builds the door and its set-up program, sets up node 1 in a demo directory with the set-up
# program, and runs the door there for a caller at the local console.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --build
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$jobs" --target tolvex tolvset

mkdir -p demo-node
cd demo-node
# The node's configuration, answered from a script: BBS type 1, node 1, the drop file in this
# directory, port 1, no locked rate, the bulletins' default names.
../build/release/config_tool/tolvset <<'EOF'
1
1
.
1



EOF
# The drop file of a caller at the local console ("0 BAUD"), with 60 minutes left.
printf '%s\r\n' "DEMO BBS" "SYSOP" "" "COM0" "0 BAUD,N,8,1" " 0" "DEMO" "CALLER" \
  "Springfield" "1" "100" "60" > dorinfo1.def

exec ../build/release/door/game/tolvex 1
