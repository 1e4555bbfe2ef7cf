# The Windows build's checks of how the program meets ZUBSDK.dll; include()d from
# tests/CMakeLists.txt after simulator.cmake (which lists the library's functions).

# Windows's own DLLs of this build's bitness, as the (64-bit) Wine prefix has them.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(zub_system32 ${ZUB_WINE_DIR}/prefix/drive_c/windows/syswow64)
else()
  set(zub_system32 ${ZUB_WINE_DIR}/prefix/drive_c/windows/system32)
endif()
add_test(NAME zubsdk_exports_test_imports_only_windows_and_zubsdk
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/windows/imports_test.sh ${CMAKE_OBJDUMP} ${zub_system32}
    $<TARGET_FILE:zubsdk_exports_test> some ${zubsdk_functions})
# mz4ao opens ZUBSDK.dll when it runs, so that Windows starts it beside any DLL or none.
add_test(NAME mz4ao_imports_only_windows_and_none_of_zubsdk
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/windows/imports_test.sh ${CMAKE_OBJDUMP} ${zub_system32}
    $<TARGET_FILE:mz4ao> none ${zubsdk_functions})
if(TARGET mz4_ao_poweron_safe)
  add_test(NAME program_imports_only_windows_and_all_of_zubsdk
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/windows/imports_test.sh ${CMAKE_OBJDUMP} ${zub_system32}
      $<TARGET_FILE:mz4_ao_poweron_safe> all ${zubsdk_functions})
  # The version blocks and manifests of the four shipped binaries, which lie beside it.
  add_executable(win32_resources_test ${CMAKE_CURRENT_LIST_DIR}/win32_resources_test.cpp)
  target_compile_definitions(win32_resources_test PRIVATE UNICODE _UNICODE)
  target_link_libraries(win32_resources_test PRIVATE GTest::gtest_main version)
  add_test(NAME win32_resources_test COMMAND win32_resources_test)
  # The form's dialog resource: the form table's template, byte for byte, and listed by a
  # resource tool as dialog 102.
  add_executable(dialog_resource_test ${CMAKE_CURRENT_LIST_DIR}/windows/dialog_resource_test.cpp)
  target_compile_definitions(dialog_resource_test PRIVATE UNICODE _UNICODE)
  target_link_libraries(dialog_resource_test PRIVATE framework_template resources GTest::gtest_main)
  add_dependencies(dialog_resource_test mz4_ao_poweron_safe)
  add_test(NAME dialog_resource_test COMMAND dialog_resource_test)
  add_test(NAME program_lists_dialog_102
    COMMAND sh -c [=[wrestool -l "$1" | grep -F -- "--type=5 --name=102 "]=] sh
      $<TARGET_FILE:mz4_ao_poweron_safe>)
endif()

# A DLL beside the program wins: the stand-in takes the simulated rack's place, no relink.
add_executable(swap_probe ${CMAKE_CURRENT_LIST_DIR}/swap/read_probe.cpp)
target_link_libraries(swap_probe PRIVATE zubsdk)
add_test(NAME zubsdk_swap_beside_the_program
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/windows/swap_test.sh $<TARGET_FILE:swap_probe>
    $<TARGET_FILE:zubsdk_constant> ${CMAKE_CURRENT_BINARY_DIR}/swap_run
    ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(zubsdk_swap_beside_the_program PROPERTIES TIMEOUT 120)

if(ZUB_WINDOWS_BITS EQUAL 32)
  # One 32-bit package for a DLL of either calling convention: the call itself, then mz4ao and
  # the form on the simulated DLL built __cdecl, beside it as a user would put it (the one in
  # bin/ is __stdcall).
  add_executable(zubsdk_call_test ${CMAKE_CURRENT_LIST_DIR}/windows/zubsdk_call_test.cpp)
  target_link_libraries(zubsdk_call_test PRIVATE zubsdk scratch_rack GTest::gtest_main)
  add_test(NAME zubsdk_call_test COMMAND zubsdk_call_test)
  set_tests_properties(zubsdk_call_test PROPERTIES TIMEOUT 120)

  add_library(zubsdk_cdecl SHARED ${PROJECT_SOURCE_DIR}/simulator/zubsdk.cpp)
  target_compile_definitions(zubsdk_cdecl PRIVATE ZUBSDK_BUILDING)
  target_link_libraries(zubsdk_cdecl PRIVATE iolib rack_store platform)
  set_target_properties(zubsdk_cdecl PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/cdecl
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/cdecl)
  target_link_libraries(zubsdk_cdecl PRIVATE console_text)
  zub_name_as_the_makers_dll(zubsdk_cdecl CDECL)
  add_test(NAME zubsdk_call_test_on_a_cdecl_dll
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows/beside_dll.sh
      ${CMAKE_CURRENT_BINARY_DIR}/call_cdecl $<TARGET_FILE:zubsdk_cdecl> $<TARGET_FILE:zubsdk_call_test>
      -- ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(zubsdk_call_test_on_a_cdecl_dll PROPERTIES TIMEOUT 120)
  add_test(NAME companion_on_a_stdcall_and_a_cdecl_dll
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows/calling_convention_test.sh
      $<TARGET_FILE:mz4ao> $<TARGET_FILE:zubsdk> $<TARGET_FILE:zubsdk_cdecl>
      ${CMAKE_CURRENT_BINARY_DIR}/calling_convention ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(companion_on_a_stdcall_and_a_cdecl_dll PROPERTIES TIMEOUT 300)
endif()

# mz4ao.exe from a shell: streams, statuses, the swap and the installed folder.
add_test(NAME companion_cli_windows
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows/companion_cli_test.sh
    $<TARGET_FILE:mz4ao> $<TARGET_FILE:read_ao_floor> $<TARGET_FILE:zubsdk_constant>
    ${CMAKE_BINARY_DIR} ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(companion_cli_windows PROPERTIES TIMEOUT 300)

# mz4ao check-library on the DLLs a user may hold: its own package's, the other bitness's (from
# the other build, when scripts/build-windows names it), one lacking a function, one with
# decorated __stdcall names (32-bit only: x64 has no decoration) and a Linux library.
add_library(zubsdk_incomplete SHARED ${CMAKE_CURRENT_LIST_DIR}/swap/zubsdk_constant.c)
target_compile_definitions(zubsdk_incomplete PRIVATE ZUBSDK_BUILDING ZUBSDK_LEAVE_OUT_SAFE_WRITE)
target_link_libraries(zubsdk_incomplete PRIVATE iolib)
set_target_properties(zubsdk_incomplete PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/swap_incomplete
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/swap_incomplete)
zub_name_as_the_makers_dll(zubsdk_incomplete)
set(decorated -)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_library(zubsdk_decorated SHARED ${CMAKE_CURRENT_LIST_DIR}/swap/zubsdk_constant.c)
  target_compile_definitions(zubsdk_decorated PRIVATE ZUBSDK_BUILDING)
  target_link_libraries(zubsdk_decorated PRIVATE iolib)
  set_target_properties(zubsdk_decorated PROPERTIES OUTPUT_NAME ZUBSDK PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/swap_decorated
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/swap_decorated)
  set(decorated $<TARGET_FILE:zubsdk_decorated>)
  set(other_build win64)
else()
  set(other_build win32)
endif()
set(ZUB_OTHER_WINDOWS_BIN "" CACHE PATH "The other Windows bitness's bin folder, for check-library's test")
if(ZUB_OTHER_WINDOWS_BIN)
  set(other ${ZUB_OTHER_WINDOWS_BIN}/ZUBSDK.dll)
else()
  set(other -)
endif()
# mz4ao.exe beside DLLs it must refuse, each with its line, and (32-bit) beside the decorated
# names a 32-bit DLL may carry, which it must call. Stand-ins exported under other names through
# .def files: _f (cdecl), _f@N (the names a Microsoft compiler gives __stdcall) and one whose
# zub_ReadAO says another argument size.
set(names_tested -)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(underscored_def "EXPORTS\n")
  set(misfit_def "EXPORTS\n")
  foreach(function ${ZUBSDK_FUNCTION_NAMES})
    string(APPEND underscored_def "  _${function} = ${function}\n")
    if(function STREQUAL "zub_ReadAO")
      string(APPEND misfit_def "  zub_ReadAO@16 = zub_ReadAO\n")
    else()
      string(APPEND misfit_def "  ${function}\n")
    endif()
  endforeach()
  foreach(variant underscored misfit)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/zubsdk_${variant}.def CONTENT "${${variant}_def}")
    add_library(zubsdk_${variant} SHARED ${CMAKE_CURRENT_LIST_DIR}/swap/zubsdk_constant.c
      ${CMAKE_CURRENT_BINARY_DIR}/zubsdk_${variant}.def)
    target_compile_definitions(zubsdk_${variant} PRIVATE ZUBSDK_BUILDING ZUBSDK_EXPORTS_FROM_DEF ZUBSDK_CDECL)
    target_link_libraries(zubsdk_${variant} PRIVATE iolib)
    set_target_properties(zubsdk_${variant} PROPERTIES OUTPUT_NAME ZUBSDK PREFIX ""
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/swap_${variant}
      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/swap_${variant})
  endforeach()
  # _f@N from the stdcall stand-in's own f@N names.
  set(msvc_def ${CMAKE_CURRENT_BINARY_DIR}/zubsdk_msvc_names.def)
  add_custom_command(OUTPUT ${msvc_def}
    COMMAND ${CMAKE_COMMAND} -E echo EXPORTS > ${msvc_def}
    COMMAND ${CMAKE_OBJDUMP} -p $<TARGET_FILE:zubsdk_decorated> | sed -nE
            "s/^[[:space:]]+\\[ *[0-9]+\\] ([A-Za-z_0-9]+@[0-9]+)$/  _\\1 = \\1/p" >> ${msvc_def}
    DEPENDS zubsdk_decorated VERBATIM)
  add_library(zubsdk_msvc_names SHARED ${CMAKE_CURRENT_LIST_DIR}/swap/zubsdk_constant.c ${msvc_def})
  target_compile_definitions(zubsdk_msvc_names PRIVATE ZUBSDK_BUILDING ZUBSDK_EXPORTS_FROM_DEF)
  target_link_libraries(zubsdk_msvc_names PRIVATE iolib)
  set_target_properties(zubsdk_msvc_names PROPERTIES OUTPUT_NAME ZUBSDK PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/swap_msvc_names
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/swap_msvc_names)
  set(names_tested $<TARGET_FILE:zubsdk_decorated> $<TARGET_FILE:zubsdk_msvc_names>
    $<TARGET_FILE:zubsdk_underscored> $<TARGET_FILE:zubsdk_misfit>)
endif()

add_test(NAME check_library_cli_windows
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_library_cli_test.sh $<TARGET_FILE:mz4ao>
    win${ZUB_WINDOWS_BITS} $<TARGET_FILE:zubsdk_incomplete>
    /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/libc.so.6 "ELF shared library, 64-bit"
    ${other} ${other_build} ${decorated} ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(check_library_cli_windows PROPERTIES TIMEOUT 120)

add_test(NAME companion_library_problems_windows
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows/library_problems_test.sh $<TARGET_FILE:mz4ao>
    ${ZUB_WINDOWS_BITS} ${CMAKE_CURRENT_BINARY_DIR}/library_problems $<TARGET_FILE:zubsdk_incomplete>
    ${other} ${names_tested} -- ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(companion_library_problems_windows PROPERTIES TIMEOUT 300)

# The zip as it ships: its files, licence and notices.
add_test(NAME windows_zip_holds_the_programs_the_licence_and_the_notices
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/windows/zip_test.sh ${CMAKE_BINARY_DIR}
    ${ZUB_ZIP_NAME})

# Every other software's part in the shipped binaries has its notice, read from their debug
# information.
set(shipped $<TARGET_FILE:mz4ao> $<TARGET_FILE:zubsim> $<TARGET_FILE:zubsdk>)
if(TARGET mz4_ao_poweron_safe)
  list(APPEND shipped $<TARGET_FILE:mz4_ao_poweron_safe>)
endif()
add_test(NAME windows_notices_name_what_the_binaries_hold
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows/notices_test.sh ${CMAKE_OBJDUMP}
    ${PROJECT_SOURCE_DIR}/resources/windows/THIRD-PARTY-NOTICES.txt ${PROJECT_SOURCE_DIR}
    ${CMAKE_BINARY_DIR} ${shipped})

# The strong stack protector: its check routine is linked only into code the flag instrumented.
add_test(NAME windows_binaries_carry_the_stack_protector
  COMMAND sh -c [=[objdump=$1; shift; for binary; do
      "$objdump" -t "$binary" | grep -q '__stack_chk_fail' || { echo "no stack protector: $binary"; exit 1; }
    done]=] sh ${CMAKE_OBJDUMP} ${shipped})

# mz4ao's text to a console and to a file, zubsim's (beside it in bin/) to a console, and the
# simulated library's line beside mz4ao's to both.
add_executable(console_text_test ${CMAKE_CURRENT_LIST_DIR}/console_text_test.cpp)
target_link_libraries(console_text_test PRIVATE console_text GTest::gtest_main)
add_dependencies(console_text_test zubsim mz4ao)
add_test(NAME console_text_test COMMAND console_text_test)
set_tests_properties(console_text_test PROPERTIES TIMEOUT 120)

# The Windows Installer package, installed, upgraded from an earlier one and removed under Wine.
if(TARGET msi)
  set(previous_msi ${CMAKE_CURRENT_BINARY_DIR}/mz4_ao_poweron_safe-0.9.0.1-win${ZUB_WINDOWS_BITS}.msi)
  zub_msi(${previous_msi} 0.9.0.1)
  add_custom_target(msi_previous ALL DEPENDS ${previous_msi})
  add_dependencies(msi_previous msi)  # one stage at a time: both install the build tree
  add_test(NAME windows_installer_installs_upgrades_and_removes
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows/msi_test.sh ${PROJECT_BINARY_DIR}/${ZUB_MSI_NAME}
      ${previous_msi} $<TARGET_FILE:zubsdk_constant> ${CMAKE_CURRENT_BINARY_DIR}/msi_run
      ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(windows_installer_installs_upgrades_and_removes PROPERTIES
    RESOURCE_LOCK wine_desktop TIMEOUT 300)
endif()

# mz4ao and zubsim on a console of their own, hidden and shown: a key is waited for only where
# one can be pressed. A console window needs Wine's desktop, on an X server.
add_executable(console_hold_test ${CMAKE_CURRENT_LIST_DIR}/windows/console_hold_test.cpp)
target_link_libraries(console_hold_test PRIVATE GTest::gtest_main)
add_dependencies(console_hold_test mz4ao zubsim)
add_test(NAME console_hold_test
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24"
    ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:console_hold_test>)
set_tests_properties(console_hold_test PROPERTIES RESOURCE_LOCK wine_desktop TIMEOUT 240)
