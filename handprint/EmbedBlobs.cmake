# Writes a C++ source that holds the model blobs as byte arrays.
# cmake -DWINDOW=<blob> -DBLOCK=<blob> -DOUT=<cpp> -P EmbedBlobs.cmake
function(blob_array var file)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${var} "${bytes}" PARENT_SCOPE)
endfunction()
blob_array(window_bytes ${WINDOW})
blob_array(block_bytes ${BLOCK})
file(WRITE ${OUT}.tmp
"// Generated from handprint/models/*.blob; do not edit.
#include \"BuiltinModels.h\"
namespace tarn::handprint {
namespace {
const uint8_t kWindow[] = {${window_bytes}};
const uint8_t kBlock[] = {${block_bytes}};
}  // namespace
builtin_blob builtin_model(int index) {
  return index == 0 ? builtin_blob{kWindow, sizeof kWindow} : builtin_blob{kBlock, sizeof kBlock};
}
}  // namespace tarn::handprint
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
