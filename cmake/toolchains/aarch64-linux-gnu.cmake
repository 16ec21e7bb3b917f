# Cross-builds for 64-bit ARM Linux (a Raspberry Pi 3, 4 or 5 on a 64-bit system) with Debian's
# cross compiler (g++-aarch64-linux-gnu). Programs built here run on this machine under
# qemu-user-static, which is how the tests run: CTest starts each test program through the
# emulator, with the target's C library as its root for a dynamically linked program.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOLVEX_TARGET_TRIPLET aarch64-linux-gnu)
set(TOLVEX_DEBIAN_ARCHITECTURE arm64)
set(TOLVEX_QEMU qemu-aarch64-static)

include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
