# What both Windows toolchain files share (cmake/mingw-w64-x86_64.cmake, cmake/mingw-w64-i686.cmake),
# which set TOLVEX_MINGW_PREFIX and CMAKE_SYSTEM_PROCESSOR first: Debian's mingw-w64 compilers of
# the posix thread model, for the C++ threads, and every program linked statically, C++ runtime
# and threads included, so that an .exe needs nothing but the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)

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
