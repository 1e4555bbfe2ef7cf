# The form's native dialog template, checked byte by byte on every platform.
add_executable(dialog_template_test ${CMAKE_CURRENT_LIST_DIR}/dialog_template_test.cpp)
target_link_libraries(dialog_template_test PRIVATE framework_template resources GTest::gtest_main)
gtest_discover_tests(dialog_template_test)
