# Turns a binary file into a C++ array definition: -DINPUT=... -DOUTPUT=... -DNAME=...
file(READ ${INPUT} content HEX)
string(LENGTH "${content}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <cstdint>\n\nextern const uint8_t ${NAME}[${size}];\nconst uint8_t ${NAME}[${size}] = {\n  ${bytes}\n};\n")
