# Writes the bytes of a text file as a C++ array, so that a library carries
# its interface texts without reading a file at run time.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -P EmbedTexts.cmake
# The array ends with one 0 byte more than the file has.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
# Sixteen bytes a line keeps the file readable in a diff of the build folder.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Made by EmbedTexts.cmake from ${name}; edit that file instead.\n"
  "#include <cstddef>\n\n"
  "namespace ${NAMESPACE}\n{\n\n"
  "extern const unsigned char kTexts[];\n"
  "extern const size_t kTextsSize;\n\n"
  "const unsigned char kTexts[] = {\n    ${bytes}0x00};\n"
  "const size_t kTextsSize = ${size};\n\n"
  "} // namespace ${NAMESPACE}\n")
