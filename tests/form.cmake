# The form through the Qt backend, headless, on the simulated backplane.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(form_test form_test.cpp)
target_link_libraries(form_test PRIVATE shell_dialog resources zubsdk scratch_rack Qt6::Widgets Qt6::Test GTest::gtest)
set_target_properties(form_test PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:zubsdk>")
gtest_discover_tests(form_test)
