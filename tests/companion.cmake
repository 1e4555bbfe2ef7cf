# Tests of mz4ao, the command-line companion; include()d from tests/CMakeLists.txt. They need no
# GUI toolkit, so the sanitizer build runs them too.
add_executable(companion_test ${CMAKE_CURRENT_LIST_DIR}/companion_test.cpp)
target_link_libraries(companion_test PRIVATE companion_core test_fakes zubsdk scratch_rack GTest::gtest_main)
set_target_properties(companion_test PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:zubsdk>")
gtest_discover_tests(companion_test TEST_PREFIX "companion.")

if(NOT WIN32)  # a shell script with ldd
  add_test(NAME companion_cli
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/companion_cli_test.sh
      $<TARGET_FILE:mz4ao> $<TARGET_FILE:read_ao_floor> $<TARGET_FILE_DIR:zubsdk_constant>
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/companion/mz4ao.1 $<TARGET_FILE:zubsim>)
endif()
