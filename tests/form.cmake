# The form through the Qt backend, headless, on the simulated backplane: the shared behaviour
# suite over the Qt driver, and what belongs to Qt alone.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(form_test form_test.cpp form_suite.cpp)
target_link_libraries(form_test PRIVATE shell_dialog resources zubsdk scratch_rack test_fakes
                                        Qt6::Widgets Qt6::Test GTest::gtest)
set_target_properties(form_test PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:zubsdk>")
# A box that blocks the script would hang the run: fail it instead.
gtest_discover_tests(form_test PROPERTIES TIMEOUT 120)

# The framework's reading of the embedded icon, on the generated .ico.
add_executable(ico_images_test ico_images_test.cpp ${ZUB_ICON_SOURCES})
target_include_directories(ico_images_test PRIVATE ${ZUB_ICON_INCLUDE_DIR}
                                                   ${PROJECT_SOURCE_DIR}/framework/src/qt)
target_link_libraries(ico_images_test PRIVATE framework Qt6::Gui GTest::gtest)
add_dependencies(ico_images_test zub_icon_files)
gtest_discover_tests(ico_images_test)
