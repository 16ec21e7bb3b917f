#!/usr/bin/env bash
# Unpacks Debian's packages of another architecture into a folder, for a cross build to find
# (scripts/target-packages.sh ARCH ROOT PACKAGE...). They are unpacked, not installed: a second
# architecture's C library installed beside the host's puts its dynamic loader in /lib, and
# qemu-user's forked children then trip over it.
set -euo pipefail

arch=$1
root=$2
shift 2
[ -f "$root/.unpacked" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  $sudo dpkg --add-architecture "$arch"
  $sudo apt-get update -q
fi
mkdir -p "$root/debs"
packages=()
for package in "$@"; do packages+=("$package:$arch"); done
(cd "$root/debs" && apt-get download -q "${packages[@]}")
for deb in "$root"/debs/*.deb; do dpkg-deb -x "$deb" "$root"; done
touch "$root/.unpacked"
