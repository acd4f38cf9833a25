# Writes a C++ source that holds the seven orientation model blobs as byte
# arrays, unchanged.
# cmake -DMODELS=<folder> -DOUT=<cpp> -P EmbedModels.cmake
set(names features latin chinese_japanese korean cyrillic greek arabic)
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS names)
  file(READ ${MODELS}/${name}.blob hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const uint8_t kBlob${index}[] = {${bytes}};\n")
  string(APPEND entries "    {kBlob${index}, sizeof kBlob${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.tmp
"// Generated from pageprep/orientation/models/*.blob; do not edit.
#include \"pageprep/OrientationModels.h\"
namespace {
${arrays}
const orientation_blob kBlobs[kBuiltinModelCount] = {
${entries}};
}  // namespace
orientation_blob builtin_orientation_blob(int32_t index) {
  return index >= 0 && index < kBuiltinModelCount ? kBlobs[index] : orientation_blob{nullptr, 0};
}
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
