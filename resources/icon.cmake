# The application icon, drawn once as SVG (icon.svg, with icon-16.svg redrawn on the pixel grid
# for 16 px) and turned into every raster form at build time with host tools only, so that a
# cross build runs the same rules: rsvg-convert rasterises, ImageMagick reduces to 16 and 256
# colours, icotool assembles the .ico, and cmake -P embeds its bytes.
# Sets ZUB_ICON_SOURCES (the generated icon_data.cpp), ZUB_ICON_DIR (the folder holding the .ico
# and the PNGs icon-<size>.png for every size in ZUB_ICON_PNG_SIZES) and ZUB_ICON_INCLUDE_DIR
# (where icon_data.h lives, which icon_data.cpp includes). They are cache entries so that sibling
# directories such as tests/ see them too. A target in another directory that compiles
# ${ZUB_ICON_SOURCES} must also add_dependencies() on zub_icon_files, because the generating rule
# belongs to this directory only.

find_program(ZUB_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ZUB_IMAGEMAGICK_CONVERT convert REQUIRED)
find_program(ZUB_ICOTOOL icotool REQUIRED)

set(ZUB_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icon CACHE INTERNAL "Generated icon files")
set(ZUB_ICON_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "Directory of icon_data.h")
set(ZUB_ICON_SOURCES ${ZUB_ICON_DIR}/icon_data.cpp CACHE INTERNAL "Generated icon source")
set(ZUB_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/icon.svg CACHE INTERNAL "The scalable icon")
set(ZUB_ICON_PNG_SIZES 16 22 24 32 48 64 128 256 CACHE INTERNAL "Sizes of the icon's PNGs")

set(_zub_icon_small ${CMAKE_CURRENT_LIST_DIR}/icon-16.svg)
set(_zub_icon_outputs)

# Full colour with alpha, for the desktop and as the .ico's 24-bit images.
foreach(size IN LISTS ZUB_ICON_PNG_SIZES)
  set(svg ${ZUB_ICON_SVG})
  if(size EQUAL 16)
    set(svg ${_zub_icon_small})
  endif()
  set(png ${ZUB_ICON_DIR}/icon-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZUB_ICON_DIR}
    COMMAND ${ZUB_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${svg}
    DEPENDS ${svg}
    VERBATIM)
  list(APPEND _zub_icon_outputs ${png})
endforeach()

# The .ico's images, in the order 48, 32, 16 px, each at 16 colours, 256 colours and 24 bits.
# An .ico's mask is on or off and the colour under a set mask must be black, so alpha is cut at
# half and what falls clear turns black; no dithering, which would speckle the flat areas at these
# sizes. icotool takes the depth from the number of colours; -b makes sure a picture with few
# colours still gets the depth of its slot.
set(_zub_ico_arguments)
foreach(size 48 32 16)
  foreach(depth 4 8 24)
    set(reduced ${ZUB_ICON_DIR}/ico-${size}-${depth}.png)
    set(colours)
    if(depth LESS 24)
      math(EXPR count "1 << ${depth}")
      set(colours +dither -colors ${count})
    endif()
    add_custom_command(
      OUTPUT ${reduced}
      COMMAND ${ZUB_IMAGEMAGICK_CONVERT} ${ZUB_ICON_DIR}/icon-${size}.png
              -channel A -threshold 50% +channel -background black -alpha background
              ${colours} PNG32:${reduced}
      DEPENDS ${ZUB_ICON_DIR}/icon-${size}.png
      VERBATIM)
    list(APPEND _zub_ico_arguments -b ${depth} ${reduced})
  endforeach()
endforeach()

set(_zub_ico ${ZUB_ICON_DIR}/mz4_ao_poweron_safe.ico)
set(_zub_ico_inputs ${_zub_ico_arguments})
list(FILTER _zub_ico_inputs INCLUDE REGEX "\\.png$")
add_custom_command(
  OUTPUT ${_zub_ico}
  COMMAND ${ZUB_ICOTOOL} --create --output=${_zub_ico} ${_zub_ico_arguments}
  DEPENDS ${_zub_ico_inputs}
  VERBATIM)

add_custom_command(
  OUTPUT ${ZUB_ICON_SOURCES}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${_zub_ico} -DOUTPUT=${ZUB_ICON_SOURCES}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_icon.cmake
  DEPENDS ${_zub_ico} ${CMAKE_CURRENT_LIST_DIR}/embed_icon.cmake
  VERBATIM)

list(APPEND _zub_icon_outputs ${_zub_ico} ${ZUB_ICON_SOURCES})
set_source_files_properties(${_zub_icon_outputs} PROPERTIES GENERATED TRUE)
add_custom_target(zub_icon_files DEPENDS ${_zub_icon_outputs})
unset(_zub_icon_small)
unset(_zub_icon_outputs)
unset(_zub_ico_arguments)
unset(_zub_ico_inputs)
unset(_zub_ico)
