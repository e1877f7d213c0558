# Writes the bytes of a file as a C++ array, so that a library carries a
# program or a data file built beside it.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> [-DSYMBOL=<name>]
#         -P EmbedBytes.cmake
# The array is <ns>::<name> (kBytes by default), its length <ns>::<name>Size;
# it ends with one 0 byte more than the file has, so a text can be read as a
# C string.
if(NOT SYMBOL)
  set(SYMBOL kBytes)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/QvHexBytes.cmake)
qv_hex_bytes("${INPUT}" bytes size)
get_filename_component(name "${INPUT}" NAME)
# Written beside and renamed, so that a build stopped half way leaves no
# partial source that looks up to date.
file(WRITE "${OUTPUT}.part"
  "// Made by EmbedBytes.cmake from ${name}; edit that file instead.\n"
  "#include <cstddef>\n\n"
  "namespace ${NAMESPACE}\n{\n\n"
  "extern const unsigned char ${SYMBOL}[];\n"
  "extern const size_t ${SYMBOL}Size;\n\n"
  "const unsigned char ${SYMBOL}[] = {\n    ${bytes}0x00};\n"
  "const size_t ${SYMBOL}Size = ${size};\n\n"
  "} // namespace ${NAMESPACE}\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
