# The application icon, drawn at build time by tools/make_icon.cpp.
# Sets ZUB_ICON_SOURCES (the generated icon_data.cpp), ZUB_ICON_DIR (the folder holding the .ico
# and the PNGs) and ZUB_ICON_INCLUDE_DIR (where icon_data.h lives, which icon_data.cpp includes).
# They are cache entries so that sibling directories such as tests/ see them too. A target in
# another directory that compiles ${ZUB_ICON_SOURCES} must also add_dependencies() on
# zub_icon_files, because the generating rule belongs to this directory only.

add_executable(make_icon ${CMAKE_CURRENT_LIST_DIR}/tools/make_icon.cpp)

set(ZUB_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icon CACHE INTERNAL "Generated icon files")
set(ZUB_ICON_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "Directory of icon_data.h")
set(ZUB_ICON_SOURCES ${ZUB_ICON_DIR}/icon_data.cpp CACHE INTERNAL "Generated icon source")

set(_zub_icon_outputs
  ${ZUB_ICON_DIR}/mz4_ao_poweron_safe.ico
  ${ZUB_ICON_DIR}/icon-16.png
  ${ZUB_ICON_DIR}/icon-32.png
  ${ZUB_ICON_DIR}/icon-48.png
  ${ZUB_ICON_SOURCES})

add_custom_command(
  OUTPUT ${_zub_icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZUB_ICON_DIR}
  COMMAND make_icon ${ZUB_ICON_DIR}
  DEPENDS make_icon
  COMMENT "Drawing the application icon"
  VERBATIM)
set_source_files_properties(${_zub_icon_outputs} PROPERTIES GENERATED TRUE)
add_custom_target(zub_icon_files DEPENDS ${_zub_icon_outputs})
unset(_zub_icon_outputs)
