#!/usr/bin/env bash
# Takes the README's pictures again from real runs of both programs: builds the Release
# configuration with the picture taker (tests/pictures/screen_pictures.cpp) and writes the board,
# a draw, the high scores and tolvset's form as SVG into docs/pictures/. Run it after a change
# to the screens; it takes about half a minute, most of it the door's own pauses.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build/release -j "$jobs" --target screen_pictures
build/release/tests/screen_pictures docs/pictures
