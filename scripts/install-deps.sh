#!/usr/bin/env bash
# Installs what building and testing the door needs, when it is missing: a C++20 compiler,
# CMake and GoogleTest, Python for the include check, the programs that the end-to-end tests
# put at a caller's end (socat, picocom, telnet), man and groff, which check that the manual
# pages render cleanly, and dpkg-dev, whose changelog reader checks the Debian package's
# changelog, all from Debian's packages.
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
command -v dpkg-parsechangelog >/dev/null 2>&1 || missing+=(dpkg-dev)
# With --release, what scripts/release.sh needs too: the cross compilers for 64-bit and 32-bit
# ARM (GoogleTest's sources for their tests), qemu-user-static to run what they build, lintian
# for the Debian packages and debootstrap for the check on an older system.
if [ "${1:-}" = --release ]; then
  command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || missing+=(g++-aarch64-linux-gnu)
  command -v arm-linux-gnueabihf-g++ >/dev/null 2>&1 || missing+=(g++-arm-linux-gnueabihf)
  [ -f /usr/src/googletest/googletest/CMakeLists.txt ] || missing+=(googletest)
  command -v qemu-aarch64-static >/dev/null 2>&1 || missing+=(qemu-user-static)
  command -v lintian >/dev/null 2>&1 || missing+=(lintian)
  command -v debootstrap >/dev/null 2>&1 || missing+=(debootstrap)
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
