#!/bin/sh
# stdcall32_test.sh SOURCE_DIR BUILD_DIR SYSTEM32 FUNCTION...
# Builds ZUBSDK.dll and mz4ao.exe for 32-bit Windows with the functions __stdcall, as the
# maker's 32-bit DLL has them, and checks the names across the seam: the DLL exports exactly
# the plain FUNCTIONs (and the simulation's marker), and the program imports all of them by those names. (Debian's Wine
# runs no 32-bit programs, so this build is not run.)
set -eu
source=$1 build=$2 system32=$3
shift 3
objdump=i686-w64-mingw32-objdump

cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DZUB_GUI=OFF -DZUB_TESTS=OFF -DZUB_ZUBSDK_STDCALL=ON >/dev/null
cmake --build "$build" --target zubsdk mz4ao >/dev/null

exported=$("$objdump" -p "$build/bin/ZUBSDK.dll" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | LC_ALL=C sort)
# Beside them the simulation's marker, which --version looks up by name (cdecl, so plain too).
expected=$(printf '%s\n' "$@" zubsim_SimulatedRack | LC_ALL=C sort)
[ "$exported" = "$expected" ] || { echo "the 32-bit ZUBSDK.dll exports: $(echo $exported)" >&2; exit 1; }
sh "$(dirname "$0")/imports_test.sh" "$objdump" "$system32" "$build/bin/mz4ao.exe" all "$@"
