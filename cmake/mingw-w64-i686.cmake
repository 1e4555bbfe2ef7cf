# Cross-build for 32-bit Windows, for the maker's 32-bit DLL, __stdcall or __cdecl alike.
# Its tests run under 32-bit Wine (wine32:i386).
set(ZUB_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
