# Run by CPack on the staging folder before it builds the .deb: adds the copyright file and the
# changelog every Debian package carries, and compresses the manual pages, as Debian asks.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})

# The licence in the machine-readable form: text lines indented, blank lines as " .".
file(READ ${CPACK_ZUB_LICENSE_FILE} license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" notice "${license}")
set(holder ${CMAKE_MATCH_1})
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" terms "${license}")
string(REGEX REPLACE "\n+$" "" terms "${terms}")
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${doc}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: mz4_ao_poweron_safe\n\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  " ${terms}\n")

function(gzip_into source target)
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${source}")
  endif()
endfunction()

gzip_into(${CPACK_ZUB_CHANGELOG_FILE} ${doc}/changelog.gz)

# The simulated rack into simulated/: the name the programs load is the alternatives' link.
set(private ${root}/${CPACK_ZUB_PRIVATE_LIBDIR})
file(MAKE_DIRECTORY ${private}/simulated)
file(GLOB libraries RELATIVE ${private} ${private}/libzubsdk.so*)
foreach(library IN LISTS libraries)
  file(RENAME ${private}/${library} ${private}/simulated/${library})
endforeach()

file(GLOB_RECURSE manuals ${root}/share/man/*)
foreach(manual IN LISTS manuals)
  if(NOT manual MATCHES "\\.gz$")
    gzip_into(${manual} ${manual}.gz)
    file(REMOVE ${manual})
  endif()
endforeach()

