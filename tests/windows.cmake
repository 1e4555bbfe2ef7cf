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
add_test(NAME mz4ao_imports_only_windows_and_all_of_zubsdk
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/windows/imports_test.sh ${CMAKE_OBJDUMP} ${zub_system32}
    $<TARGET_FILE:mz4ao> all ${zubsdk_functions})
if(TARGET mz4_ao_poweron_safe)
  add_test(NAME program_imports_only_windows_and_all_of_zubsdk
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/windows/imports_test.sh ${CMAKE_OBJDUMP} ${zub_system32}
      $<TARGET_FILE:mz4_ao_poweron_safe> all ${zubsdk_functions})
  # The version blocks and manifests of the four shipped binaries, which lie beside it.
  add_executable(win32_resources_test ${CMAKE_CURRENT_LIST_DIR}/win32_resources_test.cpp)
  target_compile_definitions(win32_resources_test PRIVATE UNICODE _UNICODE)
  target_link_libraries(win32_resources_test PRIVATE GTest::gtest_main version)
  add_test(NAME win32_resources_test COMMAND win32_resources_test)
endif()

# A DLL beside the program wins: the stand-in takes the simulated rack's place, no relink.
add_executable(swap_probe ${CMAKE_CURRENT_LIST_DIR}/swap/read_probe.c)
target_link_libraries(swap_probe PRIVATE zubsdk)
add_test(NAME zubsdk_swap_beside_the_program
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/windows/swap_test.sh $<TARGET_FILE:swap_probe>
    $<TARGET_FILE:zubsdk_constant> ${CMAKE_CURRENT_BINARY_DIR}/swap_run
    ${CMAKE_CROSSCOMPILING_EMULATOR})

# mz4ao.exe from a shell: streams, statuses, the swap and the installed folder.
add_test(NAME companion_cli_windows
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows/companion_cli_test.sh
    $<TARGET_FILE:mz4ao> $<TARGET_FILE:read_ao_floor> $<TARGET_FILE:zubsdk_constant>
    ${CMAKE_BINARY_DIR} ${CMAKE_CROSSCOMPILING_EMULATOR})
