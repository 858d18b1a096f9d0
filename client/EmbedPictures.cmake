# cmake -DINPUT_DIR=<folder of PNGs> -DNAMES=<a;b;...> -DOUTPUT=<file.cpp> -P EmbedPictures.cmake
# Writes each PNG as a byte array PNG_<name> with its length PNG_<name>_LENGTH.
set(text "// Made by EmbedPictures.cmake from resources/client; do not edit.\n#include <cstddef>\n\n")
foreach(name IN LISTS NAMES)
  file(READ "${INPUT_DIR}/${name}.png" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR length "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
  string(APPEND text "extern const unsigned char PNG_${name}[] = {\n  ${bytes}\n};\n")
  string(APPEND text "extern const size_t PNG_${name}_LENGTH = ${length};\n\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
