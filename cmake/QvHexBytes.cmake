# qv_hex_bytes(<file> <bytes var> <size var>): the file's bytes as C array
# items ("0x2a,"), sixteen a line so that generated sources stay readable in
# a diff of the build folder, and their count. Shared by the embedding
# scripts.
function(qv_hex_bytes input bytesVar sizeVar)
  file(READ "${input}" bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
  set(${bytesVar} "${bytes}" PARENT_SCOPE)
  set(${sizeVar} "${size}" PARENT_SCOPE)
endfunction()
