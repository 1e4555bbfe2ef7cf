# The stand-in without zub_WriteModuleSafeValueAO (companion.cmake): the program must refuse it
# at start, since it imports every function by name. include()d from tests/CMakeLists.txt.
add_test(NAME incomplete_library_refused_at_start
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/incomplete_library_test.sh
    $<TARGET_FILE:mz4_ao_poweron_safe> $<TARGET_FILE_DIR:zubsdk_incomplete>
    $<TARGET_FILE_DIR:zubsdk_constant>)
set_tests_properties(incomplete_library_refused_at_start PROPERTIES LABELS user TIMEOUT 60)
