// _clustEx: one cluster of the two overlap scorers (StrOvrlpEx, NmrOvrlpEx):
// a chain of cells of equal characters, from its start diagonal and step to
// its end diagonal and step, with the score the chain accumulated. It is also
// the element of the cluster array that StrOvrlpEx hands back to a caller.
// A step of -1 is stored as 255.
#pragma once

#include <cstdint>

namespace Tarn {

struct _clustEx {
  uint8_t startDiag = 0;
  uint8_t endDiag = 0;
  uint8_t startStep = 0;
  uint8_t endStep = 0;
  int16_t score = 0;
};

static_assert(sizeof(_clustEx) == 6, "a cluster record is six bytes");

}  // namespace Tarn
