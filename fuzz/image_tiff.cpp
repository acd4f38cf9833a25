// Fuzz target: loading TIFF image files (see image_loader.h).
#include "image_loader.h"
#include "tarn/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tarn::fuzz::LoadImageInput(data, size, Tarn::IFF_TIFF);
}
