# Cross-builds both programs for 32-bit Windows, for hosts that are 32-bit, with Debian's
# mingw-w64 (g++-mingw-w64-i686-posix): cmake -S . -B build/windows32
# -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake. The settings are in cmake/mingw-w64.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TOLVEX_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
