# Writes the bytes of the .ico file INPUT as resources::kMainIcon into the C++ file OUTPUT.
# Usage: cmake -DINPUT=file.ico -DOUTPUT=icon_data.cpp -P embed_icon.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from the application icon by resources/embed_icon.cmake.\n"
  "#include \"icon_data.h\"\n\n"
  "namespace resources {\n\n"
  "const unsigned char kMainIcon[] = {\n    ${bytes}\n};\n"
  "const std::size_t kMainIconSize = ${size};\n\n"
  "}  // namespace resources\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
