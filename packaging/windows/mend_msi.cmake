# cmake -DMSIBUILD=… -DMSI=PACKAGE -DQUERIES=FILE -P mend_msi.cmake: runs each line of FILE as an
# SQL query on PACKAGE, one msibuild call each, and fails on the first that fails.
file(STRINGS ${QUERIES} queries)
foreach(query IN LISTS queries)
  execute_process(COMMAND ${MSIBUILD} ${MSI} -q "${query}" RESULT_VARIABLE failed
                  OUTPUT_QUIET ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "msibuild could not run on ${MSI}: ${query}")
  endif()
endforeach()
