#!/usr/bin/env bash
# Installs what building and testing the door needs, when it is missing, from Debian's packages.
# It comes in parts: building the programs needs a C++20 compiler, CMake and libsodium (the
# league's signatures); the tests need GoogleTest as well, Python for the floors' checker, the
# programs that the end-to-end tests put at a caller's end (socat, picocom, telnet), man and
# groff, which check that the manual pages render cleanly, dpkg-dev, whose changelog reader
# checks the Debian package's changelog, binkd, the mailer that carries the league's packets in
# its test, and Chromium and html5lib, which load and validate the web pages; the checks beyond
# the tests need clang with its libFuzzer runtime for the fuzz targets, and clang-format and
# clang-tidy.
#   install-deps.sh          the build and the tests
#   install-deps.sh --build  the build alone (the demo builds the programs without the tests)
#   install-deps.sh --clang  the build, the tests and the clang tools
#   install-deps.sh --release  the build, the tests and what scripts/release.sh needs: the cross
#                            compilers for 64-bit and 32-bit ARM (GoogleTest's sources for their
#                            tests), qemu-user-static, lintian and debootstrap
#   install-deps.sh --windows  the build, the tests and what the Windows build and its tests
#                            under Wine need: the mingw-w64 cross compilers for 64-bit and 32-bit
#                            Windows (the posix thread model) and Wine
set -euo pipefail

with_tests=1
with_clang=0
with_release=0
with_windows=0
case "${1:-}" in
  "") ;;
  --build) with_tests=0 ;;
  --clang) with_clang=1 ;;
  --release) with_release=1 ;;
  --windows) with_windows=1 ;;
  *)
    echo "usage: $0 [--build | --clang | --release | --windows]" >&2
    exit 2
    ;;
esac

missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
# The static library too: the optimised build links tolvleague statically.
{ [ -f /usr/include/sodium.h ] &&
  [ -n "$(find /usr/lib -name libsodium.a -print -quit 2>/dev/null)" ]; } || missing+=(libsodium-dev)
if [ "$with_tests" -eq 1 ]; then
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  command -v python3 >/dev/null 2>&1 || missing+=(python3)
  command -v socat >/dev/null 2>&1 || missing+=(socat)
  command -v picocom >/dev/null 2>&1 || missing+=(picocom)
  command -v telnet >/dev/null 2>&1 || missing+=(telnet)
  command -v man >/dev/null 2>&1 || missing+=(man-db)
  command -v groff >/dev/null 2>&1 || missing+=(groff-base)
  command -v binkd >/dev/null 2>&1 || [ -x /usr/sbin/binkd ] || missing+=(binkd)
  command -v chromium >/dev/null 2>&1 || missing+=(chromium)
  # Debian's own Python, which the page's checker runs, whatever python3 comes first on PATH.
  /usr/bin/python3 -c 'import html5lib' >/dev/null 2>&1 || missing+=(python3-html5lib)
  command -v dpkg-parsechangelog >/dev/null 2>&1 || missing+=(dpkg-dev)
fi

if [ "$with_windows" -eq 1 ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64-posix)
  command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-i686-posix)
  command -v wine >/dev/null 2>&1 || missing+=(wine wine64)
fi

if [ "$with_release" -eq 1 ]; then
  command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || missing+=(g++-aarch64-linux-gnu)
  command -v arm-linux-gnueabihf-g++ >/dev/null 2>&1 || missing+=(g++-arm-linux-gnueabihf)
  [ -f /usr/src/googletest/googletest/CMakeLists.txt ] || missing+=(googletest)
  command -v qemu-aarch64-static >/dev/null 2>&1 || missing+=(qemu-user-static)
  command -v lintian >/dev/null 2>&1 || missing+=(lintian)
  command -v debootstrap >/dev/null 2>&1 || missing+=(debootstrap)
fi

if [ "$with_clang" -eq 1 ]; then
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
