# The I/O library's function names as the C preprocessor reads zubsdk_functions.h, not as a
# pattern over its text: an entry spaced another way still counts.
#   zub_function_names(OUT COMPILER INCLUDE_DIR): the names, in the list's order.
# As a script (cmake -DCOMPILER=… -DINCLUDE_DIR=… -P function_names.cmake) it prints them, one a
# line, for the test that respaces the list.
function(zub_function_names out compiler include_dir)
  execute_process(
    COMMAND ${compiler} -E -P -I ${include_dir} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/function_names.c
    OUTPUT_VARIABLE expanded ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read the I/O library's functions from ${include_dir}: ${errors}")
  endif()
  string(REGEX MATCHALL "zubsdk_function[ \t\r\n]+[^ \t\r\n]+" entries "${expanded}")
  set(names)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^zubsdk_function[ \t\r\n]+" "" name "${entry}")
    if(NOT name MATCHES "^[A-Za-z_][A-Za-z_0-9]*$")
      message(FATAL_ERROR "zubsdk_functions.h in ${include_dir}: the entry '${name}' is no name")
    endif()
    list(APPEND names ${name})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "zubsdk_functions.h in ${include_dir} lists no function")
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  zub_function_names(names ${COMPILER} ${INCLUDE_DIR})
  list(JOIN names "\n" text)
  message("${text}")
endif()
