# Shared by the mingw-w64 toolchain files, which set ZUB_MINGW_TRIPLET and the processor first.
# Cross-build for Windows with Debian's mingw-w64 (the posix-thread variant, whose std::thread
# and std::mutex work). Tests run under Wine through cmake/wine-run.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ZUB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZUB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZUB_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${ZUB_MINGW_TRIPLET}-objdump)
set(CMAKE_DLLTOOL ${ZUB_MINGW_TRIPLET}-dlltool)
set(CMAKE_STRIP ${ZUB_MINGW_TRIPLET}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${ZUB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime (libgcc, libstdc++, winpthread) goes into every .exe and .dll,
# so they need nothing beside them but Windows itself and ZUBSDK.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# A prefix of the build's own, never the user's. The 32-bit and the 64-bit build may share one
# (scripts/build-windows does): a 64-bit prefix runs both, as 64-bit Windows does.
set(ZUB_WINE_DIR ${CMAKE_BINARY_DIR}/wine CACHE PATH "Where cmake/wine-run keeps the Wine prefix")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${ZUB_WINE_DIR})
