#!/usr/bin/env bash
# Builds and checks everything that ships, in stages; continuous integration (.ci/run) runs it
# whole on a clean clone:
#   format   every tracked .cpp and .h file as .clang-format has it (clang-format --dry-run)
#   debug    the Debug configuration under the address and undefined-behaviour sanitizers,
#            and every test
#   release  the Release configuration as it ships (link-time optimisation, static programs,
#            link warnings as errors) with the tests built too: every test against it, the
#            door checked to be static and both programs' --version
#   fuzz     the clang build with every fuzz target, each run once over its seed inputs
#   tidy     clang-tidy (.clang-tidy) over the programs' sources, on the clang build's commands
#   arm      the aarch64 build and its whole suite under qemu-user, packed and checked by lintian
#            (scripts/release.sh --targets aarch64)
#   windows  the Windows build and its tests under Wine (scripts/test-windows.sh)
# The stages run one after another, each on every core, so that the tests that watch the real
# clock never share the machine with another build.
# scripts/test.sh runs every stage in that order and stops at the first that fails;
# scripts/test.sh debug (or any stages named) runs only those. Each stage's wall time is printed
# at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

all_stages=(format debug release fuzz tidy arm windows)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
  if [[ " ${all_stages[*]} " != *" $stage "* ]]; then
    echo "usage: scripts/test.sh [stage...]  (stages: ${all_stages[*]})" >&2
    exit 2
  fi
done

jobs=$(nproc 2>/dev/null || echo 2)
root=$PWD

CheckFormat() {
  clang-format --version
  # Each file out of form gets one line per place, "FILE:LINE:COLUMN: error: ...".
  local files report unformatted
  files=$(git ls-files -- '*.cpp' '*.h')
  if report=$(xargs -d '\n' -n 16 -P "$jobs" clang-format --dry-run --Werror <<<"$files" 2>&1); then
    return 0
  fi
  unformatted=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p' \
    <<<"$report" | sort -u)
  if [ -z "$unformatted" ]; then
    echo "$report" >&2
    echo "clang-format failed (above)" >&2
    return 1
  fi
  echo "not formatted as .clang-format has it (clang-format -i FILE mends it):" >&2
  sed 's/^/  /' <<<"$unformatted" >&2
  return 1
}

TestDebug() {
  cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug
  cmake --build build/debug -j "$jobs"
  ctest --test-dir build/debug --output-on-failure -j "$jobs"
}

# The build type is left to CMakeLists.txt, whose default is what ships.
TestRelease() {
  cmake -S . -B build/shipped -DBUILD_TESTING=ON
  cmake --build build/shipped -j "$jobs"
  local door=build/shipped/door/game/tolvex
  local version program shown
  version=$(sed -n 's/^project(tolvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  for program in "$door" build/shipped/config_tool/tolvset build/shipped/standings_tool/tolvscore; do
    shown=$("$program" --version | head -n 1)
    if [ "$shown" != "$(basename "$program") $version" ]; then
      echo "$program --version shows \"$shown\", not version $version" >&2
      return 1
    fi
  done
  # A static door asks for no program interpreter and has no dynamic section.
  if readelf -lW "$door" | grep -q INTERP || readelf -d "$door" | grep -q NEEDED; then
    echo "$door is not linked statically" >&2
    return 1
  fi
  ctest --test-dir build/shipped --output-on-failure -j "$jobs"
}

# The same build as scripts/fuzz.sh, which can then go on from it.
TestFuzzSeeds() {
  cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTOLVEX_FUZZ=ON -DBUILD_TESTING=OFF
  cmake --build build/fuzz -j "$jobs"
  local source name seeds
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    seeds=(fuzz/corpus/"$name"/*)
    if [ ! -f "${seeds[0]}" ]; then
      echo "fuzz target $name has no seed inputs in fuzz/corpus/$name/" >&2
      return 1
    fi
    # Given files, libFuzzer runs each once and stops at the first that fails.
    if ! "build/fuzz/fuzz/fuzz_$name" "${seeds[@]}" >"build/fuzz/seeds-$name.log" 2>&1; then
      cat "build/fuzz/seeds-$name.log" >&2
      echo "fuzz target $name fails on a seed input" >&2
      return 1
    fi
    echo "fuzz_$name: ${#seeds[@]} seed inputs pass"
  done
}

# clang-tidy reads clang's commands of the fuzz build (the Debug build's are g++'s). The tests
# are left out: what it finds there today is needless copies of test data and false alarms.
CheckTidy() {
  [ -f build/fuzz/compile_commands.json ] ||
    cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DTOLVEX_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
  if ! run-clang-tidy -p build/fuzz -j "$jobs" -quiet "^$root/(platform|door|config_tool|standings_tool|league_tool)/" \
    >build/fuzz/tidy.log 2>&1; then
    # Without its colours, the commands it ran and the counts of warnings hidden in headers.
    sed 's/\x1b\[[0-9;]*m//g' build/fuzz/tidy.log |
      grep -Ev '^clang-tidy|^[0-9]+ warnings? generated' >&2
    echo "clang-tidy found faults (above)" >&2
    return 1
  fi
  echo "clang-tidy: $(grep -c '^clang-tidy' build/fuzz/tidy.log) sources clean"
}

# The aarch64 programs and their whole suite under qemu-user, packed and checked by lintian, as
# the release script makes them.
TestArm() {
  TOLVEX_MAINTAINER="$(git log -1 --format="%an <%ae>")" bash scripts/release.sh --targets aarch64 \
    --out build/ci-dist
}

# Only the format, fuzz and tidy stages need clang and its tools.
clang_tools=()
for stage in "${stages[@]}"; do
  case $stage in format | fuzz | tidy) clang_tools=(--clang) ;; esac
done
bash scripts/install-deps.sh "${clang_tools[@]}"

timings=()
trap 'echo "=== $stage failed" >&2' EXIT
for stage in "${stages[@]}"; do
  echo "=== $stage"
  started=$(date +%s)
  case $stage in
    format) CheckFormat ;;
    debug) TestDebug ;;
    release) TestRelease ;;
    fuzz) TestFuzzSeeds ;;
    tidy) CheckTidy ;;
    arm) TestArm ;;
    windows) bash scripts/test-windows.sh ;;
  esac
  timings+=("$stage $(($(date +%s) - started)) s")
done
trap - EXIT
echo "=== passed:"
printf '  %s\n' "${timings[@]}"
