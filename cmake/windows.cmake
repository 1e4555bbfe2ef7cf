# The Windows build: included from the top CMakeLists.txt when the target is Windows.

# Windows finds a DLL beside the program first: build every .exe and .dll into one folder,
# so the tests and the program find ZUBSDK.dll as they will in the package.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# The package is one folder: program, ZUBSDK.dll and the note on replacing it.
set(CMAKE_INSTALL_BINDIR . CACHE PATH "Programs and DLLs, at the top of the package")

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZUB_WINDOWS_BITS 32)
else()
  set(ZUB_WINDOWS_BITS 64)
endif()

# The maker's file name, ZUBSDK.dll (no lib prefix), and its functions' names undecorated.
# 32-bit DLLs of this kind come __stdcall or __cdecl; the programs call either (iolib's
# ZubsdkCall). The simulated one is built __stdcall, as such DLLs commonly are, or with CDECL
# __cdecl, for the tests that swap it in. x64 has one convention.
#   zub_name_as_the_makers_dll(TARGET [CDECL])
function(zub_name_as_the_makers_dll target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CDECL" "" "")
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ZUBSDK PREFIX "")
  if(arg_CDECL)
    target_compile_definitions(${target} PRIVATE ZUBSDK_CDECL)
  elseif(ZUB_WINDOWS_BITS EQUAL 32)
    # __stdcall names carry their argument bytes (uart_Open@4): the DLL exports them without,
    # and its import library is remade so that callers' decorated names import the plain ones.
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    target_link_options(${target} PRIVATE -Wl,--kill-at -Wl,--output-def,${def})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND sed -E "s/^ +[A-Za-z_0-9]+ = ([A-Za-z_0-9]+@[0-9]+) @[0-9]+$/    \\1/" ${def}
              > ${def}.decorated
      COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${def}.decorated --dllname ZUBSDK.dll
              --output-lib $<TARGET_LINKER_FILE:${target}>
      VERBATIM)
  endif()
endfunction()

# The zip: `cpack -G ZIP` in the build folder (scripts/build-windows does it).
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/ZUBSDK.txt ${PROJECT_BINARY_DIR}/ZUBSDK.txt
  NEWLINE_STYLE CRLF)
# The licence, and the notices of what the static link puts into the binaries.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/THIRD-PARTY-NOTICES.txt
  ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/ZUBSDK.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
  ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)  # the debug information stays in the build
set(ZUB_ZIP_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win${ZUB_WINDOWS_BITS})
set(CPACK_PACKAGE_FILE_NAME ${ZUB_ZIP_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)

# Header-only libraries serve any target: take the host's.
set(utf8cpp_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake/utf8cpp
  CACHE PATH "utf8cpp's CMake files")

# Each binary's version block, with the maker's name and notice from LICENSE, and for a
# program its manifest (resources/windows/program.manifest.in, long paths for every program;
# FORM adds Common Controls 6 and per-monitor DPI awareness):
#   zub_windows_resources(TARGET DESCRIPTION TEXT [PROGRAM | FORM])
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ZUB_COPYRIGHT REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9]+ " "" ZUB_COMPANY "${ZUB_COPYRIGHT}")
if(ZUB_WINDOWS_BITS EQUAL 32)
  set(ZUB_RC_ARCH x86)
else()
  set(ZUB_RC_ARCH amd64)
endif()
function(zub_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PROGRAM;FORM" "DESCRIPTION" "")
  set(windows ${PROJECT_SOURCE_DIR}/resources/windows)
  get_target_property(type ${target} TYPE)
  get_target_property(ZUB_RC_NAME ${target} OUTPUT_NAME)
  if(NOT ZUB_RC_NAME)
    set(ZUB_RC_NAME ${target})
  endif()
  set(ZUB_RC_DESCRIPTION "${arg_DESCRIPTION}")
  set(ZUB_RC_MANIFEST "")
  set(ZUB_RC_FORM_MANIFEST "")
  set(ZUB_RC_FORM_SETTINGS_MANIFEST "")
  if(type STREQUAL SHARED_LIBRARY)
    set(ZUB_RC_FILE ${ZUB_RC_NAME}.dll)
    set(ZUB_RC_FILETYPE VFT_DLL)
  else()
    set(ZUB_RC_FILE ${ZUB_RC_NAME}.exe)
    set(ZUB_RC_FILETYPE VFT_APP)
  endif()
  if(arg_FORM)
    set(ZUB_RC_NAME mz4_ao_poweron_safe)  # the form's resources are an object library's
    set(ZUB_RC_FILE mz4_ao_poweron_safe.exe)
    foreach(part IN ITEMS form form_settings)
      file(READ ${windows}/${part}.manifest.part text)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${windows}/${part}.manifest.part)
      string(TOUPPER ZUB_RC_${part}_MANIFEST variable)
      string(REGEX REPLACE "\n$" "" ${variable} "${text}")
    endforeach()
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_windows)
  if(arg_PROGRAM OR arg_FORM)
    configure_file(${windows}/program.manifest.in ${out}.manifest @ONLY)
    # 1 is the manifest a process starts with; 24 is RT_MANIFEST.
    set(ZUB_RC_MANIFEST "1 24 \"${out}.manifest\"")
  endif()
  configure_file(${windows}/binary.rc.in ${out}.rc @ONLY)
  target_sources(${target} PRIVATE ${out}.rc)
  if(ZUB_RC_MANIFEST)
    set_source_files_properties(${out}.rc TARGET_DIRECTORY ${target} PROPERTIES
      OBJECT_DEPENDS ${out}.manifest)
  endif()
endfunction()
