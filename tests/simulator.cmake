# Tests of the simulated rack and of the libzubsdk builds; include()d from tests/CMakeLists.txt.
if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

add_executable(simulator_test ${CMAKE_CURRENT_LIST_DIR}/simulator_test.cpp)
target_link_libraries(simulator_test PRIVATE backplane GTest::gtest_main)
gtest_discover_tests(simulator_test TEST_PREFIX "simulator.")

# A rack of its own in a fresh temporary folder for each process that loads libzubsdk.
add_library(scratch_rack OBJECT ${CMAKE_CURRENT_LIST_DIR}/scratch_rack.cpp)

# The same port and channel cases (port_cases.h), through the C functions of the shared library.
add_executable(zubsdk_exports_test ${CMAKE_CURRENT_LIST_DIR}/zubsdk_exports_test.cpp)
target_link_libraries(zubsdk_exports_test PRIVATE zubsdk call_recorder scratch_rack GTest::gtest_main)
gtest_discover_tests(zubsdk_exports_test TEST_PREFIX "zubsdk_exports.")

# The shared rack and its files, in one process.
add_executable(rack_store_test ${CMAKE_CURRENT_LIST_DIR}/rack_store_test.cpp)
target_link_libraries(rack_store_test PRIVATE rack_store GTest::gtest_main)
gtest_discover_tests(rack_store_test TEST_PREFIX "rack." PROPERTIES LABELS user)

# The shared rack between processes: a client on libzubsdk, started and killed by the test.
if(NOT WIN32)
  add_executable(rack_client ${CMAKE_CURRENT_LIST_DIR}/rack_client.cpp)
  target_link_libraries(rack_client PRIVATE zubsdk)
  add_executable(rack_process_test ${CMAKE_CURRENT_LIST_DIR}/rack_process_test.cpp)
  target_compile_definitions(rack_process_test PRIVATE RACK_CLIENT="$<TARGET_FILE:rack_client>"
    RACK_CONTENDER="$<TARGET_FILE:rack_contender>")
  target_link_libraries(rack_process_test PRIVATE rack_store GTest::gtest_main)
  add_dependencies(rack_process_test rack_client rack_contender)
  # Each has its processes, loops and waits; none takes a tenth of this.
  gtest_discover_tests(rack_process_test TEST_PREFIX "rack." PROPERTIES TIMEOUT 120 LABELS user)

  add_test(NAME zubsim_command
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/zubsim_test.sh $<TARGET_FILE:zubsim> $<TARGET_FILE:rack_client>
      ${PROJECT_SOURCE_DIR}/simulator/zubsim.1)
endif()

add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/swap ${CMAKE_CURRENT_BINARY_DIR}/swap)

# Either build of the library exports exactly the 14 functions: no more (leaked C++ symbols
# could clash in the program), no fewer (the loader would refuse the swap).
set(zubsdk_functions ${ZUBSDK_FUNCTION_NAMES})  # from iolib/zubsdk_functions.h
list(SORT zubsdk_functions)
list(JOIN zubsdk_functions " " zubsdk_functions_text)
if(WIN32)
  # The DLL's export name table, one name a line: undecorated names, none by ordinal only.
  set(list_exports [=[
    "$1" -p "$2" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p']=])
  set(list_tool ${CMAKE_OBJDUMP})
else()
  set(list_exports [=[LC_ALL=C "$1" -D --defined-only --format=posix "$2" | cut -d' ' -f1]=])
  set(list_tool ${CMAKE_NM})
endif()
# The simulation also exports its marker, which --version looks up; the stand-in has none.
set(zubsdk_exports ${zubsdk_functions} zubsim_SimulatedRack)
list(SORT zubsdk_exports)
list(JOIN zubsdk_exports " " zubsdk_exports_text)
set(zubsdk_constant_exports_text ${zubsdk_functions_text})
foreach(library zubsdk zubsdk_constant)
  add_test(NAME ${library}_exports_only_the_api
    COMMAND sh -c "
      found=$(${list_exports} | LC_ALL=C sort)
      test \"$(echo $found)\" = \"$3\" || { echo \"exported: $(echo $found)\"; exit 1; }
    " sh ${list_tool} $<TARGET_FILE:${library}> "${${library}_exports_text}")
endforeach()

if(NOT WIN32)
  # Put first on LD_LIBRARY_PATH, the stand-in takes the simulated rack's place without a relink.
  add_test(NAME zubsdk_swap_by_library_path
    COMMAND sh -c [=[LD_LIBRARY_PATH="$1" ldd "$2" | grep -F -q "libzubsdk.so.1 => $1/libzubsdk.so.1"]=]
      sh $<TARGET_FILE_DIR:zubsdk_constant> $<TARGET_FILE:zubsdk_exports_test>)
endif()

if(ZUB_GUI AND NOT WIN32)
  # The form beside a program that holds the rack: the error box within the rack's bound.
  add_test(NAME form_while_the_rack_is_held
    COMMAND xvfb-run -a -s "-screen 0 1024x768x24"
      bash ${CMAKE_CURRENT_LIST_DIR}/e2e/rack_held_e2e.sh $<TARGET_FILE:mz4_ao_poweron_safe>)
  set_tests_properties(form_while_the_rack_is_held PROPERTIES TIMEOUT 90)
endif()
