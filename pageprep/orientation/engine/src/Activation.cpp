// The sigmoid table of the forward pass, computed once on first use.
#include <array>
#include <cmath>

#include "netengine/NetworkEngine.h"

namespace tarn::netengine {
namespace {

const std::array<uint16_t, 8192>& Table() {
  static const std::array<uint16_t, 8192> table = [] {
    std::array<uint16_t, 8192> t{};
    for (int i = -4096; i < 4096; ++i)
      t[static_cast<size_t>(i + 4096)] =
          static_cast<uint16_t>(std::floor(4096.0 / (1.0 + std::exp(-i / 256.0)) + 0.5));
    return t;
  }();
  return table;
}

}  // namespace

uint16_t activation(int32_t s) {
  if (s >= 4096) return 4096;
  if (s < -4096) return 0;
  return Table()[static_cast<size_t>(s + 4096)];
}

}  // namespace tarn::netengine
