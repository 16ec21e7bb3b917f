# Cross-builds both programs for 64-bit Windows with Debian's mingw-w64 (the posix thread model,
# g++-mingw-w64-x86-64-posix): cmake -S . -B build/windows
# -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake. Every program is linked statically, C++
# runtime and threads included, so that an .exe needs nothing but the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOLVEX_MINGW_PREFIX x86_64-w64-mingw32)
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
