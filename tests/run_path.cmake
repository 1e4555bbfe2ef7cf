# Build-tree binaries and the working folder; include()d from tests/CMakeLists.txt.
if(NOT WIN32)
  set(run_path_binaries $<TARGET_FILE:mz4ao> $<TARGET_FILE:zubsim> $<TARGET_FILE:zubsdk>
    $<TARGET_FILE:rack_client>)
  if(ZUB_GUI)
    list(APPEND run_path_binaries $<TARGET_FILE:mz4_ao_poweron_safe>)
  endif()
  add_test(NAME no_library_from_the_working_folder
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_path_test.sh ${run_path_binaries})
  set_tests_properties(no_library_from_the_working_folder PROPERTIES LABELS user TIMEOUT 60)
endif()
