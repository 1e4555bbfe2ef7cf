# The form through the Win32 backend, in process, on the simulated rack: the shared behaviour
# suite over the Win32 driver, and what belongs to Win32 alone. Run under the cross build's
# emulator on an X server and beside a window manager of its own.
add_executable(win32_form_test ${CMAKE_CURRENT_LIST_DIR}/win32_form_test.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/form_suite.cpp)
target_include_directories(win32_form_test PRIVATE ${PROJECT_SOURCE_DIR}/framework/src/win32)
target_compile_definitions(win32_form_test PRIVATE UNICODE _UNICODE)
target_link_libraries(win32_form_test PRIVATE shell_dialog resources zubsdk scratch_rack test_fakes
                                              GTest::gtest version comctl32 oleacc ole32 oleaut32)
add_test(NAME win32_form_test
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24"
    bash ${CMAKE_CURRENT_LIST_DIR}/e2e/with_window_manager.sh
    ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:win32_form_test>)
# Wine's processes share one desktop, whose focus each of these tests needs for itself.
set_tests_properties(win32_form_test PROPERTIES
  RESOURCE_LOCK wine_desktop
  TIMEOUT 300
  ENVIRONMENT "WINEPATH=$<TARGET_FILE_DIR:zubsdk>")

# The form's layout at the dpi of a 150 % and a 200 % display.
add_test(NAME win32_form_layout_at_144_and_192_dpi
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24"
    bash ${CMAKE_CURRENT_LIST_DIR}/windows/dpi_layout_test.sh $<TARGET_FILE:win32_form_test>
    ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(win32_form_layout_at_144_and_192_dpi PROPERTIES
  RESOURCE_LOCK wine_desktop
  TIMEOUT 120
  ENVIRONMENT "WINEPATH=$<TARGET_FILE_DIR:zubsdk>")

# The built program under real keyboard and mouse input, with a window manager.
add_executable(win32_probe ${CMAKE_CURRENT_LIST_DIR}/e2e/win32_probe.cpp)
target_compile_definitions(win32_probe PRIVATE UNICODE _UNICODE)
target_link_options(win32_probe PRIVATE -municode)
target_include_directories(win32_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(win32_probe PRIVATE oleacc ole32 oleaut32)
add_test(NAME win32_form_e2e
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24"
    bash ${CMAKE_CURRENT_LIST_DIR}/e2e/form_e2e.sh win32
    $<TARGET_FILE:mz4_ao_poweron_safe> $<TARGET_FILE:zubsdk_constant> $<TARGET_FILE:win32_probe>
    ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(win32_form_e2e PROPERTIES
  RESOURCE_LOCK wine_desktop
  TIMEOUT 300
  ENVIRONMENT "WINEPATH=$<TARGET_FILE_DIR:zubsdk>")

# The CE path: every system call of the form's own code in the 32-bit build (the framework's
# backend, the shell, the operations, the I/O library and the resources) is CE's, or named as
# the desktop's with what CE does instead.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_test(NAME form_calls_are_ce_calls
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/windows/ce_calls_test.sh ${CMAKE_NM} ${CMAKE_OBJDUMP}
      ${PROJECT_SOURCE_DIR}/framework/src/win32/coredll_exports.txt
      ${PROJECT_SOURCE_DIR}/framework/src/win32/desktop_only_calls.txt
      ${PROJECT_SOURCE_DIR}/docs/design.md "${zubsdk_functions_text}"
      $<TARGET_FILE:framework> $<TARGET_FILE:framework_template> $<TARGET_FILE:framework_placement>
      $<TARGET_FILE:framework_rules> $<TARGET_FILE:framework_main> $<TARGET_FILE:shell_dialog>
      $<TARGET_FILE:operations> $<TARGET_FILE:loaded_library> $<TARGET_FILE:system_text>
      $<TARGET_OBJECTS:resources>
      $<TARGET_OBJECTS:mz4_ao_poweron_safe>)
endif()

if(TARGET zubsdk_cdecl)
  # The form's suite, its button table too, with the cdecl DLL beside the test program.
  add_test(NAME win32_form_test_on_a_cdecl_dll
    COMMAND xvfb-run -a -s "-screen 0 1024x768x24"
      bash ${CMAKE_CURRENT_LIST_DIR}/e2e/with_window_manager.sh
      bash ${CMAKE_CURRENT_LIST_DIR}/windows/beside_dll.sh ${CMAKE_CURRENT_BINARY_DIR}/form_cdecl
        $<TARGET_FILE:zubsdk_cdecl> $<TARGET_FILE:win32_form_test> --gtest_filter=FormBehaviour.*
        -- ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(win32_form_test_on_a_cdecl_dll PROPERTIES
    RESOURCE_LOCK wine_desktop
    TIMEOUT 300)
endif()
