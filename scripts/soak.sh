#!/usr/bin/env bash
# The soak: nine doors at once in one door directory across the turn of a month, with doors
# killed and lines dropped at random moments; then the shared files, the log, every door's
# ending and its terminals are checked. Arguments: seconds (60), seed (1), and a directory in
# which to keep the doors' files for a look afterwards (by default they go when all is well).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
seed=${2:-1}
bash scripts/install-deps.sh
cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/debug -j "$(nproc 2>/dev/null || echo 2)" --target soak door_harness
exec build/debug/tests/soak build/debug/tests/door_harness "$seconds" "$seed" ${3:+"$3"}
