# Turns a text file into a C++ source defining `const char* const NAME` with its bytes.
# Usage: cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=kName -DHEADER=dir/name.h -P embed_text.cmake
file(READ "${INPUT}" text HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${text}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include \"${HEADER}\"\n"
  "namespace kolvane {\n"
  "namespace { const char kBytes[] = {${bytes}'\\0'}; }\n"
  "const char* const ${NAME} = kBytes;\n"
  "}  // namespace kolvane\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
