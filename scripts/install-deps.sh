#!/usr/bin/env bash
# Installs what building and testing the door needs, when it is missing: a C++20 compiler,
# CMake and GoogleTest, Python for the include check, the programs that the end-to-end tests
# put at a caller's end (socat, picocom, telnet), and man and groff, which check that the manual
# pages render cleanly, all from Debian's packages. With --clang it also installs what the
# checks beyond the tests need: clang with its libFuzzer runtime for the fuzz targets, and
# clang-format and clang-tidy. With --windows it also installs what the Windows build and its
# tests under Wine need: the mingw-w64 cross compilers for 64-bit and 32-bit Windows (the posix
# thread model) and Wine.
set -euo pipefail

missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
command -v python3 >/dev/null 2>&1 || missing+=(python3)
command -v socat >/dev/null 2>&1 || missing+=(socat)
command -v picocom >/dev/null 2>&1 || missing+=(picocom)
command -v telnet >/dev/null 2>&1 || missing+=(telnet)
command -v man >/dev/null 2>&1 || missing+=(man-db)
command -v groff >/dev/null 2>&1 || missing+=(groff-base)

for option in "$@"; do
  if [ "$option" = --windows ]; then
    command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64-posix)
    command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-i686-posix)
    command -v wine >/dev/null 2>&1 || missing+=(wine wine64)
  fi
done

if [[ " $* " == *" --clang "* ]]; then
  # The runtime is a separate package from the compiler: only linking a fuzz target tells
  # whether it is there.
  if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - >/dev/null 2>&1; then
    missing+=(clang libclang-rt-dev)
  fi
  command -v clang-format >/dev/null 2>&1 || missing+=(clang-format)
  command -v run-clang-tidy >/dev/null 2>&1 || missing+=(clang-tidy)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
