# Desktop integration: accessibility, Wayland, the desktop metadata and the Debian package.
# include()d from tests/CMakeLists.txt when the GUI is built.

# The fields as a screen reader reads them, over AT-SPI.
add_test(NAME form_atspi_names
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24"
    bash ${CMAKE_CURRENT_LIST_DIR}/e2e/atspi_test.sh $<TARGET_FILE:mz4_ao_poweron_safe>)
set_tests_properties(form_atspi_names PROPERTIES TIMEOUT 120)
