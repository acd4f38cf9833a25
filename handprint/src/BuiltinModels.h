// The two built-in model blobs, embedded from handprint/models/*.blob at
// build time: 0 the window model, 1 the block model.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn::handprint {

struct builtin_blob {
  const uint8_t* data;
  size_t size;
};

builtin_blob builtin_model(int index);

}  // namespace tarn::handprint
