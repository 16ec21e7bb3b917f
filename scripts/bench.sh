#!/usr/bin/env bash
# Builds the Release configuration and runs the benchmarks: a table on the terminal and the same
# figures as JSON (build/bench.json unless --json names another path). Any other options go to
# the benchmark program; --quick takes short runs (5 s idle, 100 echo samples, 5 start-ups).
# Instructions to the first byte are counted under valgrind's callgrind when valgrind is there.
set -euo pipefail
cd "$(dirname "$0")/.."

json=build/bench.json
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --json) json="$2"; shift 2 ;;
    --quick) args+=(--idle-seconds 5 --samples 100 --runs 5); shift ;;
    *) args+=("$1"); shift ;;
  esac
done

bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$jobs" --target tolvex tolvex_bench
if command -v valgrind >/dev/null 2>&1; then
  args+=(--callgrind "$(command -v valgrind)")
fi
mkdir -p "$(dirname "$json")"
build/release/bench/tolvex_bench --door build/release/door/game/tolvex --json "$json" "${args[@]}"
echo "written: $json"
