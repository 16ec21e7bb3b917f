#!/usr/bin/env bash
# Builds the Debug configuration (with the address and undefined-behaviour sanitizers) and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug
cmake --build build/debug -j "$jobs"
ctest --test-dir build/debug --output-on-failure -j "$jobs"
# The aarch64 programs and their whole suite under qemu-user, packed and checked by lintian.
TOLVEX_MAINTAINER="$(git log -1 --format="%an <%ae>")" bash scripts/release.sh --targets aarch64 --out build/ci-dist
