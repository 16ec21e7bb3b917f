#!/usr/bin/env bash
# Installs what building and testing the door needs, when it is missing, from Debian's packages.
# It comes in two parts: building the programs needs a C++20 compiler and CMake alone; the tests
# need GoogleTest as well, Python for the include check, the programs that the end-to-end tests
# put at a caller's end (socat, picocom, telnet), and man and groff, which check that the manual
# pages render cleanly. Without an argument it installs both parts; with --build, only the first
# (the demo builds the programs without the tests).
set -euo pipefail

case "${1:-}" in
  "") with_tests=1 ;;
  --build) with_tests=0 ;;
  *)
    echo "usage: $0 [--build]" >&2
    exit 2
    ;;
esac

missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
if [ "$with_tests" -eq 1 ]; then
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  command -v python3 >/dev/null 2>&1 || missing+=(python3)
  command -v socat >/dev/null 2>&1 || missing+=(socat)
  command -v picocom >/dev/null 2>&1 || missing+=(picocom)
  command -v telnet >/dev/null 2>&1 || missing+=(telnet)
  command -v man >/dev/null 2>&1 || missing+=(man-db)
  command -v groff >/dev/null 2>&1 || missing+=(groff-base)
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
