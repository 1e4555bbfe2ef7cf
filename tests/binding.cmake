# The stand-in without zub_WriteModuleSafeValueAO, in a folder of its own: the program
# must refuse it at start. include()d from tests/CMakeLists.txt.
add_library(zubsdk_incomplete SHARED ${CMAKE_CURRENT_LIST_DIR}/swap/zubsdk_constant.c)
target_compile_definitions(zubsdk_incomplete PRIVATE ZUBSDK_BUILDING ZUBSDK_LEAVE_OUT_SAFE_WRITE)
target_link_libraries(zubsdk_incomplete PRIVATE iolib)
set_target_properties(zubsdk_incomplete PROPERTIES
  OUTPUT_NAME zubsdk
  SOVERSION 1
  C_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/swap_incomplete)

add_test(NAME incomplete_library_refused_at_start
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/incomplete_library_test.sh
    $<TARGET_FILE:mz4_ao_poweron_safe> $<TARGET_FILE_DIR:zubsdk_incomplete>
    $<TARGET_FILE_DIR:zubsdk_constant>)
set_tests_properties(incomplete_library_refused_at_start PROPERTIES LABELS user TIMEOUT 60)

# mz4ao check-library reads it from its file and names what it lacks.
string(REPLACE "_" "-" machine ${CMAKE_SYSTEM_PROCESSOR})
add_test(NAME check_library_cli
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_library_cli_test.sh $<TARGET_FILE:mz4ao>
    "Linux ${machine}" $<TARGET_FILE:zubsdk_incomplete> - - - - -)
# A FIFO in the library's place must be refused, not waited on.
set_tests_properties(check_library_cli PROPERTIES LABELS user TIMEOUT 60)
