# What both ARM toolchain files share: Debian's cross compiler for TOLVEX_TARGET_TRIPLET, its C
# library under /usr/<triplet> and the target's packages that scripts/target-packages.sh unpacked
# into TOLVEX_TARGET_ROOT (libsodium) as the only places to find the target's libraries and
# headers, and qemu-user to run what was built (tests and the test discovery alike).
set(CMAKE_C_COMPILER ${TOLVEX_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TOLVEX_TARGET_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${TOLVEX_TARGET_TRIPLET} ${TOLVEX_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVEX_QEMU} -L /usr/${TOLVEX_TARGET_TRIPLET})

# The host's GoogleTest is built for the host: the tests build their own from the sources that
# libgtest-dev ships (cmake/TestTools.cmake).
set(TOLVEX_GTEST_FROM_SOURCE ON)
