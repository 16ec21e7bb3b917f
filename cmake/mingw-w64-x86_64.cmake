# Cross-builds both programs for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64-posix): cmake -S . -B build/windows
# -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake. The settings are in cmake/mingw-w64.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOLVEX_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
