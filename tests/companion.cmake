# Tests of mz4ao, the command-line companion; include()d from tests/CMakeLists.txt. They need no
# GUI toolkit, so the sanitizer build runs them too.
add_executable(companion_test ${CMAKE_CURRENT_LIST_DIR}/companion_test.cpp)
target_link_libraries(companion_test PRIVATE companion_core test_fakes zubsdk scratch_rack GTest::gtest_main)
set_target_properties(companion_test PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:zubsdk>")
# Records and racks in files of the user's; reads that watch the module until stopped.
gtest_discover_tests(companion_test TEST_PREFIX "companion." PROPERTIES LABELS user TIMEOUT 60)

# The record's file: its header, whole lines, first writers at once.
add_executable(record_test ${CMAKE_CURRENT_LIST_DIR}/record_test.cpp)
target_link_libraries(record_test PRIVATE companion_core GTest::gtest_main)
gtest_discover_tests(record_test TEST_PREFIX "companion." PROPERTIES LABELS user TIMEOUT 60)

# Decimals held exactly, and the tolerance of a value read back.
add_executable(numbers_test ${CMAKE_CURRENT_LIST_DIR}/numbers_test.cpp)
target_link_libraries(numbers_test PRIVATE companion_core GTest::gtest_main)
gtest_discover_tests(numbers_test TEST_PREFIX "companion.")

# Plan files, read from bytes.
add_executable(plan_test ${CMAKE_CURRENT_LIST_DIR}/plan_test.cpp)
target_link_libraries(plan_test PRIVATE companion_core GTest::gtest_main)
gtest_discover_tests(plan_test TEST_PREFIX "companion.")

# The command line under slips, from the option table's grammar: refused, or as its dry run says.
add_executable(companion_property_test ${CMAKE_CURRENT_LIST_DIR}/companion_property_test.cpp)
target_link_libraries(companion_property_test PRIVATE companion_core test_fakes nlohmann_json_headers
                                                      GTest::gtest_main)
# Hundreds of command lines, each run once: long under Wine.
gtest_discover_tests(companion_property_test TEST_PREFIX "companion." PROPERTIES LABELS user TIMEOUT 120)

# mz4ao check-library's reader, on PE and ELF images made by the test.
add_executable(check_library_test ${CMAKE_CURRENT_LIST_DIR}/check_library_test.cpp)
target_link_libraries(check_library_test PRIVATE check_library GTest::gtest_main)
gtest_discover_tests(check_library_test TEST_PREFIX "companion.")

if(NOT WIN32)
  # A stand-in without zub_WriteModuleSafeValueAO, in a folder of its own.
  add_library(zubsdk_incomplete SHARED ${CMAKE_CURRENT_LIST_DIR}/swap/zubsdk_constant.c)
  target_compile_definitions(zubsdk_incomplete PRIVATE ZUBSDK_BUILDING ZUBSDK_LEAVE_OUT_SAFE_WRITE)
  target_link_libraries(zubsdk_incomplete PRIVATE iolib)
  set_target_properties(zubsdk_incomplete PROPERTIES
    OUTPUT_NAME zubsdk
    SOVERSION 1
    C_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/swap_incomplete)
  # mz4ao check-library reads it from its file and names what it lacks.
  string(REPLACE "_" "-" machine ${CMAKE_SYSTEM_PROCESSOR})
  add_test(NAME check_library_cli
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_library_cli_test.sh $<TARGET_FILE:mz4ao>
      "Linux ${machine}" $<TARGET_FILE:zubsdk_incomplete> - - - - -)
  # A FIFO in the library's place must be refused, not waited on.
  set_tests_properties(check_library_cli PROPERTIES LABELS user TIMEOUT 60)
  # Beside it, or beside none, mz4ao starts and says what is wrong.
  add_test(NAME companion_library_problems
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/library_problems_test.sh $<TARGET_FILE:mz4ao>
      $<TARGET_FILE_DIR:zubsdk_incomplete>)
  set_tests_properties(companion_library_problems PROPERTIES LABELS user TIMEOUT 60)
endif()

if(NOT WIN32)  # a shell script with ldd
  add_test(NAME companion_cli
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/companion_cli_test.sh
      $<TARGET_FILE:mz4ao> $<TARGET_FILE:read_ao_floor> $<TARGET_FILE_DIR:zubsdk_constant>
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/companion/mz4ao.1 $<TARGET_FILE:zubsim>)
  add_test(NAME record_cli COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/record_cli_test.sh $<TARGET_FILE:mz4ao>)
  set_tests_properties(companion_cli PROPERTIES LABELS user TIMEOUT 120)
  set_tests_properties(record_cli PROPERTIES LABELS user TIMEOUT 120)
  # Plans past the most rows from a pipe, under a memory limit.
  add_test(NAME plan_cli COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/plan_cli_test.sh $<TARGET_FILE:mz4ao>
    $<$<BOOL:${ZUB_SANITIZE}>:sanitized>)
  set_tests_properties(plan_cli PROPERTIES TIMEOUT 120)

  # A stand-in libzubsdk that fills no cell and can end its program at a chosen call, in a
  # folder of its own to put first on LD_LIBRARY_PATH: the record when a run is ended partway,
  # and reads that give no value.
  add_library(zubsdk_unfilled SHARED ${CMAKE_CURRENT_LIST_DIR}/swap/zubsdk_unfilled.c)
  target_compile_definitions(zubsdk_unfilled PRIVATE ZUBSDK_BUILDING)
  target_link_libraries(zubsdk_unfilled PRIVATE iolib)
  set_target_properties(zubsdk_unfilled PROPERTIES
    OUTPUT_NAME zubsdk
    SOVERSION 1
    C_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/swap-unfilled)
  add_test(NAME record_stops
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/record_stops_test.sh $<TARGET_FILE:mz4ao>
      $<TARGET_FILE_DIR:zubsdk_unfilled> $<TARGET_FILE:zubsim>)
  set_tests_properties(record_stops PROPERTIES TIMEOUT 120 LABELS user)
endif()

if(NOT WIN32)  # bash, and the man page that only Linux installs
  # The man page and the bash completion against the command and option tables.
  add_executable(companion_tables_test ${CMAKE_CURRENT_LIST_DIR}/companion_tables_test.cpp)
  target_link_libraries(companion_tables_test PRIVATE companion_core GTest::gtest_main)
  target_compile_definitions(companion_tables_test PRIVATE
    MZ4AO_MAN_PAGE="${PROJECT_SOURCE_DIR}/companion/mz4ao.1"
    MZ4AO_COMPLETION="${PROJECT_SOURCE_DIR}/companion/mz4ao.bash-completion")
  gtest_discover_tests(companion_tables_test TEST_PREFIX "companion.")
endif()
