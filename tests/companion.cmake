# Tests of mz4ao, the command-line companion; include()d from tests/CMakeLists.txt. They need no
# GUI toolkit, so the sanitizer build runs them too.
add_executable(companion_test ${CMAKE_CURRENT_LIST_DIR}/companion_test.cpp)
target_link_libraries(companion_test PRIVATE companion_core test_fakes zubsdk GTest::gtest_main)
set_target_properties(companion_test PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:zubsdk>")
gtest_discover_tests(companion_test TEST_PREFIX "companion.")
