// Span painting of bitonal rows; see BitTables.h.
#include "internal/BitTables.h"

#include <cstring>

namespace pageprep::detail {

// Sets or clears an inclusive run of pixels in a packed row, using masks on the two edge bytes so
// that their other pixels survive, and memset for the bytes between.
void paint_row_span(uint8_t* row, int32_t x0, int32_t x1, bool white) {
  const int32_t first = x0 >> 3;
  const int32_t last = x1 >> 3;
  auto apply = [&](uint8_t* byte, uint8_t mask) {
    *byte = white ? static_cast<uint8_t>(*byte | mask) : static_cast<uint8_t>(*byte & ~mask);
  };
  if (first == last) {
    apply(row + first, span_mask(x0 & 7, x1 & 7));
    return;
  }
  apply(row + first, span_mask(x0 & 7, 7));
  // Pixels 3..20 give first 0 and last 2, so one byte is filled whole.
  if (last - first > 1) std::memset(row + first + 1, white ? 0xFF : 0x00, static_cast<size_t>(last - first - 1));
  apply(row + last, span_mask(0, x1 & 7));
}

}  // namespace pageprep::detail
