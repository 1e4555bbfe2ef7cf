# GoogleTest for a cross build: Debian ships it built for the host only, so build its sources
# (package googletest) for the target; it names its targets as find_package(GTest) does.
set(ZUB_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZUB_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Our warning set is for our code.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")
if(WIN32)
  # Our own main, which starts GoogleTest's watcher thread before the tests: 32-bit Wine cannot
  # end a process while a thread is starting (tests/windows/gtest_main.cpp says more).
  set_property(TARGET gtest_main PROPERTY SOURCES ${PROJECT_SOURCE_DIR}/tests/windows/gtest_main.cpp)
endif()
