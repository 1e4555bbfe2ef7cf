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
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${CMAKE_BINARY_DIR}
    $<TARGET_FILE_DIR:zubsdk_constant>)
set_tests_properties(debian_package PROPERTIES TIMEOUT 300)

# Under a headless Wayland compositor: the form appears, answers and ends cleanly.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(wayland_form_test wayland_form_test.cpp)
target_link_libraries(wayland_form_test PRIVATE shell_dialog resources zubsdk scratch_rack
                                                Qt6::Widgets Qt6::Test GTest::gtest)
set_target_properties(wayland_form_test PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:zubsdk>")
add_test(NAME form_under_wayland
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wayland_test.sh $<TARGET_FILE:wayland_form_test>
    $<TARGET_FILE:mz4_ao_poweron_safe>)
set_tests_properties(form_under_wayland PROPERTIES TIMEOUT 120)

# The display check of scripts/run, and the program's own before its toolkit starts, against a
# real X server and compositor, and stale, refusing and silent ones.
add_test(NAME run_display_check
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/display_check_test.sh ${PROJECT_SOURCE_DIR}
    $<TARGET_FILE:mz4_ao_poweron_safe>)
set_tests_properties(run_display_check PROPERTIES TIMEOUT 240)

# --version of every program: the library it loaded, and whether it is the simulated rack.
add_test(NAME programs_name_their_library
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/version_test.sh $<TARGET_FILE:mz4_ao_poweron_safe>
    $<TARGET_FILE:mz4ao> $<TARGET_FILE:zubsim> $<TARGET_FILE:zubsdk>
    $<TARGET_FILE_DIR:zubsdk_constant>)
set_tests_properties(programs_name_their_library PROPERTIES TIMEOUT 60)
