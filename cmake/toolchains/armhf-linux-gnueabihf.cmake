# Cross-builds for 32-bit ARM Linux with hard float (Raspberry Pi OS's 32-bit system, ARMv7)
# with Debian's cross compiler (g++-arm-linux-gnueabihf), tested under qemu-user-static as the
# 64-bit build is.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TOLVEX_TARGET_TRIPLET arm-linux-gnueabihf)
set(TOLVEX_DEBIAN_ARCHITECTURE armhf)
set(TOLVEX_QEMU qemu-arm-static)
set(TOLVEX_TARBALL_ARCHITECTURE armhf)

# A 32-bit system's off_t and time_t are 32 bits unless asked otherwise: files past 2 GiB would
# fail, and the clock would wrap in 2038, in the middle of a month's standings. glibc gives both
# 64-bit forms when the program asks for them, so everything here, GoogleTest too, asks.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")

include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
