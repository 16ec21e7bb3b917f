#!/usr/bin/env bash
# Builds one fuzz target of fuzz/ with clang and libFuzzer and runs it for the seconds given,
# from its seed inputs: scripts/fuzz.sh key_decoder 60. Inputs it finds go to
# build/fuzz/corpus/<target>/, a crash to build/fuzz/crash-*. "all" runs every target in turn,
# each for the seconds given, and stops at the first that crashes.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ]; then
  echo "usage: scripts/fuzz.sh <target|all> <seconds>  (targets: fuzz/*_fuzz.cpp)" >&2
  exit 2
fi
target=$1
seconds=$2
if [ "$target" = all ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    echo "== $name"
    bash "$0" "$name" "$seconds"
  done
  exit 0
fi
if [ ! -f "fuzz/${target}_fuzz.cpp" ]; then
  echo "no fuzz target fuzz/${target}_fuzz.cpp" >&2
  exit 2
fi

bash scripts/install-deps.sh --clang

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTOLVEX_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target "fuzz_${target}"

corpus="build/fuzz/corpus/${target}"
mkdir -p "$corpus"
exec "build/fuzz/fuzz/fuzz_${target}" -max_total_time="$seconds" -artifact_prefix=build/fuzz/ \
  "$corpus" "fuzz/corpus/${target}"
