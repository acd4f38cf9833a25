// Scalar dot product: 16 x 16-bit products summed with 32-bit wrap-around.
#include "netengine/NetworkEngine.h"

namespace tarn::netengine {

int32_t dot_scalar(const int16_t* a, const int16_t* b, int n) {
  uint32_t sum = 0;
  for (int k = 0; k < n; ++k)
    sum += static_cast<uint32_t>(static_cast<int32_t>(a[k]) * static_cast<int32_t>(b[k]));
  return static_cast<int32_t>(sum);
}

}  // namespace tarn::netengine
