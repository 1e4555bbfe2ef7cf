# Checks the generated application icon. Include after resources/ has been added, so that
# ZUB_ICON_SOURCES is set.
if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

add_executable(icon_test ${CMAKE_CURRENT_LIST_DIR}/icon_test.cpp ${ZUB_ICON_SOURCES})
target_include_directories(icon_test PRIVATE ${ZUB_ICON_INCLUDE_DIR})
target_link_libraries(icon_test PRIVATE GTest::gtest_main)
# The rule that writes icon_data.cpp lives in resources/; make sure it has run first.
add_dependencies(icon_test zub_icon_files)
gtest_discover_tests(icon_test)
