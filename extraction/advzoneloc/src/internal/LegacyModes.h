// The registration mode of the old stream headers (versions 1 to 3 and 100
// to 102): 0 none, 1 layout, 2 OCR, 3 lines, 4 layout and lines; anything
// else none. Without registration the meta mode is none as well; otherwise
// it keeps what it had.
#pragma once

#include <cstdint>

#include "tarn/AdvZoneLoc.h"

namespace Tarn {

inline void MapLegacyRegistrationMode(int32_t legacy, int32_t& modes, RegMetaType& metaMode) {
  switch (legacy) {
    case 1: modes = 1; break;
    case 2: modes = 4; break;
    case 3: modes = 2; break;
    case 4: modes = 3; break;
    default:
      modes = 0;
      metaMode = RMT_None;
      break;
  }
}

}  // namespace Tarn
