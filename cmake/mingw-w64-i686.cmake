# Cross-builds both programs for 32-bit Windows with Debian's mingw-w64 (the posix thread model,
# g++-mingw-w64-i686-posix), for hosts that are 32-bit: cmake -S . -B build/windows32
# -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake. Every program is linked statically, C++
# runtime and threads included, so that an .exe needs nothing but the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TOLVEX_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${TOLVEX_MINGW_PREFIX}-g++-posix ${TOLVEX_MINGW_PREFIX}-g++
             REQUIRED)
# GoogleTest, built with the tests, asks for a C compiler too.
find_program(CMAKE_C_COMPILER NAMES ${TOLVEX_MINGW_PREFIX}-gcc-posix ${TOLVEX_MINGW_PREFIX}-gcc
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TOLVEX_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TOLVEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests are run under Wine from Linux.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
