# Writes the GUI's PNG pictures as C++ arrays with a table by id, so that the
# library carries its images (qvVeskGuiResources.cpp finds them).
#   cmake -DINPUT_DIR=<folder> -DNAMES=<a.png,b.png,...> -DOUTPUT=<file.cpp> -P EmbedImages.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/QvHexBytes.cmake)
string(REPLACE "," ";" names "${NAMES}")
set(arrays "")
set(entries "")
foreach(name IN LISTS names)
  string(REGEX REPLACE "\\.png$" "" id "${name}")
  qv_hex_bytes("${INPUT_DIR}/${name}" bytes size)
  string(APPEND arrays "const unsigned char kPng${id}[] = {\n    ${bytes}};\n")
  string(APPEND entries "    {${id}, kPng${id}, ${size}},\n")
endforeach()
file(WRITE "${OUTPUT}.part"
  "// Made by EmbedImages.cmake from gui/shell/images; edit those files instead.\n"
  "#include <cstddef>\n\n"
  "namespace qvVeskGuiImages\n{\n\n"
  "struct Entry\n{\n    unsigned id;\n    const unsigned char* data;\n    size_t size;\n};\n\n"
  "namespace\n{\n\n${arrays}\n} // namespace\n\n"
  "extern const Entry kEntries[];\nextern const size_t kEntryCount;\n\n"
  "const Entry kEntries[] = {\n${entries}};\n"
  "const size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);\n\n"
  "} // namespace qvVeskGuiImages\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
