#!/usr/bin/env bash
# Builds the programs for Windows and tests them under Wine, headless:
#   - the Windows build (cmake/mingw-w64-x86_64.cmake) in build/windows, with the floors' test
#     programs on the simulated platform, run under Wine by CTest;
#   - the programs (tolvex, tolvset, tolvscore) checked to import nothing but the system's own
#     DLLs, and their --version;
#   - the zip that CPack makes, unpacked: the programs, the README, the licence and
#     install-xtrn.ini, and the unpacked programs answer --version;
#   - the programs built for 32-bit Windows too (cmake/mingw-w64-i686.cmake, in build/windows32),
#     checked as above but not run: this Wine runs 64-bit programs only;
#   - the end-to-end tests of the real tolvex.exe under Wine (tests/windows/wine_door_test.cpp),
#     driven from a Linux build of the tests in build/wine-host.
# Wine keeps its prefix in build/wine-prefix; the first start makes it (some ten seconds).
# scripts/test.sh runs this as its windows stage.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --windows
jobs=$(nproc 2>/dev/null || echo 2)
export WINEPREFIX=$PWD/build/wine-prefix WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# The prefix is made once, before the tests start programs in parallel.
wine cmd /c exit >/dev/null 2>&1 || true

cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBUILD_TESTING=ON
cmake --build build/windows -j "$jobs"

cmake -S . -B build/windows32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DBUILD_TESTING=OFF
cmake --build build/windows32 -j "$jobs"

version=$(sed -n 's/^project(tolvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for program in build/windows/door/game/tolvex.exe build/windows/config_tool/tolvset.exe \
  build/windows/standings_tool/tolvscore.exe build/windows32/door/game/tolvex.exe \
  build/windows32/config_tool/tolvset.exe build/windows32/standings_tool/tolvscore.exe; do
  # A static program imports the system's DLLs alone: no C++ runtime, no threads library.
  imported=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' |
    tr '[:upper:]' '[:lower:]' | sort -u)
  for dll in $imported; do
    case $dll in
      kernel32.dll | user32.dll | ws2_32.dll | msvcrt.dll | advapi32.dll) ;;
      *)
        echo "$program needs $dll, which Windows does not have" >&2
        exit 1
        ;;
    esac
  done
  # This Wine runs 64-bit programs only.
  if [[ $program == build/windows32/* ]]; then
    if [[ $(x86_64-w64-mingw32-objdump -p "$program") != *"(PE32)"* ]]; then
      echo "$program is not a 32-bit program" >&2
      exit 1
    fi
    continue
  fi
  shown=$(wine "$program" --version | head -n 1 | tr -d '\r')
  name=$(basename "$program" .exe)
  if [ "$shown" != "$name $version" ]; then
    echo "$program --version shows \"$shown\", not version $version" >&2
    exit 1
  fi
done

ctest --test-dir build/windows --output-on-failure -j "$jobs"

# The zip is a door folder: it installs by unpacking.
(cd build/windows && cpack -G ZIP)
unpacked=build/windows/unpacked
rm -rf "$unpacked"
python3 -m zipfile -e "build/windows/tolvex-$version-windows-x86_64.zip" "$unpacked"
for file in tolvex.exe tolvset.exe tolvscore.exe README.md LICENSE install-xtrn.ini; do
  if [ ! -f "$unpacked/tolvex/$file" ]; then
    echo "the zip has no tolvex/$file" >&2
    exit 1
  fi
done
grep -q '^cmd = tolvex.exe ' "$unpacked/tolvex/install-xtrn.ini"
[ "$(wine "$unpacked/tolvex/tolvex.exe" --version | head -n 1 | tr -d '\r')" = "tolvex $version" ]

cmake -S . -B build/wine-host -DCMAKE_BUILD_TYPE=Debug -DTOLVEX_WINDOWS_BUILD="$PWD/build/windows"
cmake --build build/wine-host -j "$jobs" --target wine_door_tests tolvex tolvset
ctest --test-dir build/wine-host --output-on-failure -j "$jobs" -R '^Wine(Door|Tolvset)\.'
