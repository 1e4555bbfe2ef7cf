# The hardening that Debian's packaging expects of every binary, as Debian 12's dpkg-buildflags
# gives it with hardening=+all: fortified functions, the strong stack protector, format checks,
# RELRO with immediate binding, and position-independent executables. The Linux build and the
# package get the same binaries.
# Windows (mingw-w64) gets the strong stack protector and the format checks; its check routine
# comes from GCC's libssp, which the driver links when the link has the flag too, statically as
# the rest of the runtime, so that no libssp-0.dll is needed beside the programs.
if(WIN32)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(-fstack-protector-strong)
  return()
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Fortification needs the optimiser, and the sanitizers check the same faults themselves.
if(NOT ZUB_SANITIZE)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)

# Built programs carry the installed run path, and the build tree holds libzubsdk where that
# path finds it ($ORIGIN/../ZUB_PRIVATE_LIBDIR: every program is one folder deep). CMake would
# otherwise pad the build tree's run path with empty entries, to edit the installed one into its
# place later, and to the loader each empty entry is the working folder.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
