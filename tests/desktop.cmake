# Desktop integration: accessibility, Wayland, the desktop metadata and the Debian package.
# include()d from tests/CMakeLists.txt when the GUI is built.

# The fields as a screen reader reads them, over AT-SPI.
add_test(NAME form_atspi_names
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24"
    bash ${CMAKE_CURRENT_LIST_DIR}/e2e/atspi_test.sh $<TARGET_FILE:mz4_ao_poweron_safe>)
set_tests_properties(form_atspi_names PROPERTIES TIMEOUT 120)

# The desktop entry and the software-centre metadata as their validators read them: any remark
# fails.
add_test(NAME desktop_entry_valid
  COMMAND sh -c [=[out=$(desktop-file-validate "$1" 2>&1); echo "$out"; test -z "$out"]=]
    sh ${PROJECT_SOURCE_DIR}/resources/mz4_ao_poweron_safe.desktop)
add_test(NAME appstream_metainfo_valid
  COMMAND appstreamcli validate --no-net --pedantic --explain
    ${PROJECT_SOURCE_DIR}/resources/org.example.mz4_ao_poweron_safe.metainfo.xml)

# cpack -G DEB: the package's metadata and files, lintian, and a start from the desktop entry.
add_test(NAME debian_package
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(debian_package PROPERTIES TIMEOUT 300)
