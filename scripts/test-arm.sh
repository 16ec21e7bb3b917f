#!/usr/bin/env bash
# Builds the optimised programs and every test for an ARM target with Debian's cross compiler
# (cmake/toolchains) and runs the whole suite under qemu-user-static.
#
# Usage: scripts/test-arm.sh aarch64|armhf [BUILD_DIR [CMAKE_OPTION...]]
#
# CTest starts each test program through the emulator. The end-to-end tests and the soak start
# the door and tolvset themselves, ARM programs too, which Linux hands to the emulator only
# through a binfmt_misc registration: the suite runs in a user namespace of its own with its own
# binfmt_misc (Linux 6.7 or later), so that nothing is registered for the rest of the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-}
case "$target" in
  aarch64) triplet=aarch64-linux-gnu toolchain=aarch64-linux-gnu qemu=aarch64 debian=arm64 ;;
  armhf) triplet=arm-linux-gnueabihf toolchain=armhf-linux-gnueabihf qemu=arm debian=armhf ;;
  *)
    echo "usage: $0 aarch64|armhf [BUILD_DIR [CMAKE_OPTION...]]" >&2
    exit 2
    ;;
esac
build=${2:-build/$target}
shift $(($# < 2 ? $# : 2))
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh --release
# The target's libsodium for the league's program.
bash scripts/target-packages.sh "$debian" "$build/target-root" libsodium-dev libsodium23
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$toolchain.cmake" \
  -DTOLVEX_TARGET_ROOT="$PWD/$build/target-root" "$@"
cmake --build "$build" -j "$jobs"

# What qemu-user cannot do as Linux does, each left out with its reason:
# - qemu-user drops CMSPAR (mark and space parity) when it translates a tty's flags, so the tty
#   never shows the parity that the door set;
# - qemu-user has no TIOCGEXCL, the test's way of reading a tty's exclusive mode;
# - the second door of this test passes the first one's TIOCEXCL as root: root in the user
#   namespace that holds the emulator's registration is not the machine's, so the kernel stops
#   that door at TIOCEXCL before it reads the lock file that names the holder.
excluded=(
  'TtyLineTest\.DivisorAndLineControlBecomeTheTtysSpeedAndFormat$'
  'TtyClaimTest\.ThePortIsTheDoorsAloneWhileItIsOpenAndFreeAgainAfterwards$'
  'RemoteCaller\.ASecondNodeOnTheSamePortFindsItTakenAndLeavesTheFirstCallerAlone$'
)
exclude=$(IFS='|'; echo "${excluded[*]}")

rule_file=/usr/lib/binfmt.d/qemu-$qemu.conf
rule=$(grep -v '^#' "$rule_file")

# Runs a command as root in a new user and mount namespace that maps every user id, with qemu
# registered in the namespace's own binfmt_misc. The namespace's maps are written from outside,
# by this shell, once unshare has made it; the command waits for them on a pipe.
in_emulating_namespace() {
  local ready
  ready=$(mktemp -u)
  mkfifo "$ready"
  # shellcheck disable=SC2016 # the inner shell expands its own arguments
  unshare --user --mount --fork bash -c '
    read -r _ <"$0"
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
    printf "%s" "$1" >/proc/sys/fs/binfmt_misc/register
    shift
    exec "$@"' "$ready" "$rule" "$@" &
  local namespace=$!
  # shellcheck disable=SC2064 # the namespace's process, as it is now
  trap "kill $namespace 2>/dev/null || true" EXIT INT TERM
  while [ "$(readlink /proc/$namespace/ns/user)" = "$(readlink /proc/self/ns/user)" ]; do
    sleep 0.01
  done
  echo "0 0 4294967295" >/proc/$namespace/uid_map
  echo "0 0 4294967295" >/proc/$namespace/gid_map
  echo >"$ready"
  rm -f "$ready"
  wait "$namespace"
  trap - EXIT INT TERM
}

if ! unshare --map-root-user --mount bash -c \
  'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc' 2>/dev/null; then
  echo "$0: binfmt_misc cannot be mounted in a user namespace here (it needs Linux 6.7):" \
    "the tests that start ARM programs cannot run" >&2
  exit 1
fi

export QEMU_LD_PREFIX=/usr/$triplet
in_emulating_namespace ctest --test-dir "$build" --output-on-failure -j "$jobs" -E "$exclude"
