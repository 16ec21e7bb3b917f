#!/usr/bin/env bash
# Installs what building and testing the door needs, when it is missing: a C++20 compiler,
# CMake and GoogleTest, Python for the include check, the programs that the end-to-end tests
# put at a caller's end (socat, picocom, telnet), and man and groff, which check that the manual
# pages render cleanly, libsodium for the league's signatures, and binkd, the mailer that carries
# the league's packets in its test, all from Debian's packages.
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
# The static library too: the optimised build links tolvleague statically.
{ [ -f /usr/include/sodium.h ] &&
  [ -n "$(find /usr/lib -name libsodium.a -print -quit 2>/dev/null)" ]; } || missing+=(libsodium-dev)
command -v binkd >/dev/null 2>&1 || [ -x /usr/sbin/binkd ] || missing+=(binkd)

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
