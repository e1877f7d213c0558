# Writes the GUI's SVG drawings as C++ string literals with a table by id, so
# that the library carries its images (qvVeskGuiResources.cpp finds them).
# Text, not byte lists: the compiler takes a literal in a fraction of the time.
#   cmake -DINPUT_DIR=<folder> -DNAMES=<a.svg,b.svg,...> -DOUTPUT=<file.cpp> -P EmbedImages.cmake
string(REPLACE "," ";" names "${NAMES}")
set(arrays "")
set(entries "")
foreach(name IN LISTS names)
  string(REGEX REPLACE "\\.svg$" "" id "${name}")
  file(READ "${INPUT_DIR}/${name}" text)
  string(LENGTH "${text}" size)
  string(APPEND arrays "const char kSvg${id}[] = R\"qvsvg(${text})qvsvg\";\n")
  string(APPEND entries "    {${id}, kSvg${id}, ${size}},\n")
endforeach()
file(WRITE "${OUTPUT}.part"
  "// Made by EmbedImages.cmake from gui/shell/images; edit those files instead.\n"
  "#include <cstddef>\n\n"
  "namespace qvVeskGuiImages\n{\n\n"
  "struct Entry\n{\n    unsigned id;\n    const char* data;\n    size_t size;\n};\n\n"
  "namespace\n{\n\n${arrays}\n} // namespace\n\n"
  "extern const Entry kEntries[];\nextern const size_t kEntryCount;\n\n"
  "const Entry kEntries[] = {\n${entries}};\n"
  "const size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);\n\n"
  "} // namespace qvVeskGuiImages\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
