# The Windows build: included from the top CMakeLists.txt when the target is Windows.

# Windows finds a DLL beside the program first: build every .exe and .dll into one folder,
# so the tests and the program find ZUBSDK.dll as they will in the package.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# The package is one folder: program, ZUBSDK.dll and the note on replacing it.
set(CMAKE_INSTALL_BINDIR . CACHE PATH "Programs and DLLs, at the top of the package")

# 32-bit DLLs of this kind use __stdcall, so that is the 32-bit build's default; OFF builds
# for a __cdecl DLL. x64 has one convention and ignores this.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZUB_WINDOWS_BITS 32)
else()
  set(ZUB_WINDOWS_BITS 64)
endif()
if(ZUB_WINDOWS_BITS EQUAL 32)
  option(ZUB_ZUBSDK_STDCALL "Declare the I/O library's functions __stdcall (32-bit builds)" ON)
else()
  option(ZUB_ZUBSDK_STDCALL "Declare the I/O library's functions __stdcall (32-bit builds)" OFF)
endif()
if(ZUB_ZUBSDK_STDCALL)
  add_compile_definitions(ZUBSDK_STDCALL)
endif()

# The maker's file name, ZUBSDK.dll (no lib prefix), and its functions' names undecorated.
function(zub_name_as_the_makers_dll target)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ZUBSDK PREFIX "")
  if(ZUB_ZUBSDK_STDCALL)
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
install(FILES ${PROJECT_BINARY_DIR}/ZUBSDK.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)  # the debug information stays in the build
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win${ZUB_WINDOWS_BITS})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)

# Header-only libraries serve any target: take the host's.
set(utf8cpp_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake/utf8cpp
  CACHE PATH "utf8cpp's CMake files")
