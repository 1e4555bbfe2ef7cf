# The form through the Qt backend, headless, on the simulated backplane.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(form_test form_test.cpp)
target_link_libraries(form_test PRIVATE shell_dialog resources zubsdk Qt6::Widgets Qt6::Test GTest::gtest)
set_target_properties(form_test PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:zubsdk>")
# A box that blocks the script would hang the run: fail it instead.
gtest_discover_tests(form_test PROPERTIES TIMEOUT 120)
