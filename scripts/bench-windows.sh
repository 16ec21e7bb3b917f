#!/usr/bin/env bash
# The Windows door's benchmarks under Wine (bench/windows/wine_bench.py): start-up to the first
# byte, key to echo and idle wake-ups, each beside Wine's floor (wine_floor.exe) taken in the
# same run; and the store (wine_store.exe): one node's StoreScore in a full player file, nine
# nodes storing at once, and a store in a file with a long tail after its records (the lock's
# time and the peak memory's growth), each beside a floor of plain Win32 calls. Builds the
# Windows configuration first. Never part of the tests.
#   scripts/bench-windows.sh [--runs N] [--samples N] [--idle-seconds N] [--store-samples N]
#                            [--store-seconds N] [--tail-mib N] [--json PATH]
# --store-samples (100) stores and floor rewrites are timed in turn; the nine nodes store for
# --store-seconds (5); the tail is --tail-mib MiB (256; the Linux benchmark's is 1 GiB).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --windows
export WINEPREFIX=$PWD/build/wine-prefix WINEDEBUG=-all
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBUILD_TESTING=ON -Wno-dev \
  >/dev/null
cmake --build build/windows -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
exec python3 bench/windows/wine_bench.py build/windows "$@"
