# Writes the built-in layout files as C++ byte arrays with a table by id, so
# that the GUI library carries them without reading files at run time.
#   cmake -DINPUTS=<file>,<file>... -DOUTPUT=<file.cpp> -P EmbedLayouts.cmake
# Each file's name begins with its id ("409-all-windows-verifier.layout").
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/QvHexBytes.cmake)
string(REPLACE "," ";" inputs "${INPUTS}")
set(arrays "")
set(entries "")
foreach(input IN LISTS inputs)
  get_filename_component(name "${input}" NAME)
  string(REGEX MATCH "^[0-9]+" id "${name}")
  if(id STREQUAL "")
    message(FATAL_ERROR "EmbedLayouts: ${name} does not begin with its id")
  endif()
  qv_hex_bytes("${input}" bytes size)
  string(APPEND arrays "// ${name}\nconst unsigned char kLayout${id}[${size}] = {\n    ${bytes}};\n\n")
  string(APPEND entries "    {${id}, kLayout${id}, ${size}},\n")
endforeach()
list(LENGTH inputs count)
file(WRITE "${OUTPUT}"
  "// Made by EmbedLayouts.cmake from gui/core/layouts; edit those files instead.\n"
  "#include \"gui/core/qvVeskGuiBuiltinLayouts.h\"\n\n"
  "namespace qvVeskGuiLayout\n{\nnamespace\n{\n\n"
  "${arrays}"
  "} // namespace\n\n"
  "extern const BuiltinLayout kBuiltinLayouts[] = {\n${entries}};\n"
  "extern const size_t kBuiltinLayoutCount = ${count};\n\n"
  "} // namespace qvVeskGuiLayout\n")
