# Cross-build for 32-bit Windows, where the maker's DLL may be __stdcall (ZUB_ZUBSDK_STDCALL).
# Debian's Wine runs 64-bit programs only, so this build is linked and inspected, not run.
set(ZUB_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
