#!/usr/bin/env bash
# Makes every release artefact: for each target, the optimised programs built and the whole test
# suite run against them (the ARM targets cross-built and tested under qemu-user-static), then a
# Debian package and a door-directory tarball, each named with the version and the architecture,
# the packages checked by lintian, and SHA256SUMS over all of them.
#
# Usage: scripts/release.sh [--targets "x86_64 aarch64 armhf"] [--out DIR]
#
# The Debian packages' Maintainer is the builder: TOLVEX_MAINTAINER="Name <address>", or
# DEBFULLNAME and DEBEMAIL as Debian's tools read them. The x86-64 programs are also started on
# an older Debian (debootstrap of Debian 11 into build/older-system), where a program that
# needed a newer C library than that system's would not start.
set -euo pipefail
cd "$(dirname "$0")/.."

targets="x86_64 aarch64 armhf"
out=build/dist
while [ $# -gt 0 ]; do
  case "$1" in
    --targets) targets=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--targets \"x86_64 aarch64 armhf\"] [--out DIR]" >&2; exit 2 ;;
  esac
done

maintainer=${TOLVEX_MAINTAINER:-}
if [ -z "$maintainer" ] && [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
  maintainer="$DEBFULLNAME <$DEBEMAIL>"
fi
if [ -z "$maintainer" ]; then
  echo "$0: the packages need a maintainer: set TOLVEX_MAINTAINER=\"Name <address>\"," \
    "or DEBFULLNAME and DEBEMAIL" >&2
  exit 2
fi

bash scripts/install-deps.sh --release
jobs=$(nproc 2>/dev/null || echo 2)
version=$(sed -n 's/^project(tolvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p "$out"
rm -f "$out"/tolvex[-_]* "$out/SHA256SUMS"

# The newest glibc symbol version that a program asks for, as "2.34"; empty for a static one.
newest_glibc() {
  { objdump -T "$1" 2>/dev/null || true; } | sed -n 's/.*GLIBC_\([0-9.]*\).*/\1/p' |
    sort -V | tail -n 1
}

# A program's Linux architecture must be the target's, and its C library no newer than the
# door's: tolvset must start wherever the door does.
check_programs() {
  local build=$1 machine=$2
  for program in "$build/door/game/tolvex" "$build/config_tool/tolvset"; do
    if [[ "$(readelf -h "$program")" != *"Machine:"*" $machine"* ]]; then
      echo "$0: $program is not built for $machine" >&2
      exit 1
    fi
  done
  local door tolvset
  door=$(newest_glibc "$build/door/game/tolvex")
  tolvset=$(newest_glibc "$build/config_tool/tolvset")
  if [ -n "$tolvset" ] && [ "$(printf '%s\n%s\n' "$door" "$tolvset" | sort -V | tail -n 1)" != "$door" ]; then
    echo "$0: tolvset needs glibc $tolvset, newer than the door's ${door:-(static)}" >&2
    exit 1
  fi
}

# Debian 11's userland in a folder, made once and kept: both programs must start there.
check_on_older_system() {
  local build=$1 root=build/older-system/bullseye
  if [ ! -x "$root/bin/sh" ]; then
    local mirror
    mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources \
      2>/dev/null | head -n 1)
    mirror=${mirror:-http://deb.debian.org/debian}
    mkdir -p "$(dirname "$root")"
    rm -rf "$root"
    debootstrap --variant=minbase bullseye "$PWD/$root" "$mirror" >"$root.log" 2>&1 || {
      echo "$0: debootstrap of Debian 11 from $mirror failed ($root.log)" >&2
      exit 1
    }
  fi
  mkdir -p "$root/opt/tolvex"
  cp "$build/door/game/tolvex" "$build/config_tool/tolvset" "$root/opt/tolvex/"
  for program in tolvex tolvset; do
    local said
    said=$(chroot "$root" /opt/tolvex/$program --version | head -n 1)
    if [ "$said" != "$program $version" ]; then
      echo "$0: $program did not start on Debian 11: '$said'" >&2
      exit 1
    fi
    echo "$program starts on $(cat "$root/etc/debian_version") (glibc" \
      "$(chroot "$root" /usr/bin/ldd --version | head -n 1 | awk '{print $NF}'))"
  done
}

# Packs a target's build, checks the Debian package and puts both artefacts in the output.
package() {
  local build=$1
  (cd "$build" && rm -f tolvex[-_]*.deb tolvex-*.tar.gz && cpack -G "DEB;TGZ" >cpack.log) || {
    cat "$build/cpack.log" >&2
    exit 1
  }
  local deb
  deb=$(ls "$build"/tolvex_*.deb)
  lintian -EvIL +pedantic --fail-on error,warning "$deb"
  cp "$deb" "$build"/tolvex-*.tar.gz "$out/"
}

for target in $targets; do
  build=build/release-$target
  case "$target" in
    x86_64)
      cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
        -DTOLVEX_MAINTAINER="$maintainer"
      cmake --build "$build" -j "$jobs"
      ctest --test-dir "$build" --output-on-failure -j "$jobs"
      check_programs "$build" "Advanced Micro Devices X86-64"
      check_on_older_system "$build"
      ;;
    aarch64)
      bash scripts/test-arm.sh aarch64 "$build" -DTOLVEX_MAINTAINER="$maintainer"
      check_programs "$build" AArch64
      ;;
    armhf)
      bash scripts/test-arm.sh armhf "$build" -DTOLVEX_MAINTAINER="$maintainer"
      check_programs "$build" ARM
      ;;
    windows-x86_64)
      # The Windows build's place: a cross build to Windows, its tests, and a zip of tolvex.exe
      # and tolvset.exe with the README, the licence and the pictures, named
      # tolvex-VERSION-windows-x86_64.zip, go here once the programs build for Windows.
      echo "$0: the programs do not build for Windows yet" >&2
      exit 1
      ;;
    *)
      echo "$0: no target $target (x86_64, aarch64, armhf)" >&2
      exit 2
      ;;
  esac
  package "$build"
done

(cd "$out" && sha256sum tolvex[-_]* >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
echo "Release $version in $out:"
for artefact in "$out"/tolvex[-_]* "$out/SHA256SUMS"; do
  printf '  %-40s %9d bytes\n' "$(basename "$artefact")" "$(stat -c %s "$artefact")"
done
