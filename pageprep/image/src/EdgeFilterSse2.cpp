// SSE2 form of the edge image rows; see EdgeFilterRows.h. Works on 16 bytes
// at a time whatever the pixel size: the neighbours are the bytes `step`
// before and after and the same bytes of the rows above and below, and the
// channel bounds repeat with the pixel size (three phases for 3-byte
// pixels, whose period does not divide 16).
#include <emmintrin.h>

#include "internal/EdgeFilterRows.h"

namespace pageprep::detail {

namespace {

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i absdiff(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }

}  // namespace

void edge_row_sse2(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out, int32_t w,
                   int32_t step, const uint8_t* low, const uint8_t* high) {
  // Bound bytes for a chunk that starts at a byte of channel `phase`.
  alignas(16) uint8_t lows[3][16], highs[3][16];
  const int32_t phases = step == 3 ? 3 : 1;
  for (int32_t p = 0; p < phases; ++p)
    for (int32_t k = 0; k < 16; ++k) {
      const int32_t c = (p + k) % step;
      const bool open = step == 4 && c == 3;
      lows[p][k] = open ? 0 : low[c];
      highs[p][k] = open ? 255 : high[c];
    }
  const int32_t first = step, end = (w - 1) * step;  // bytes [first, end)
  int32_t i = first;
  for (; i + 16 <= end; i += 16) {
    const int32_t phase = step == 3 ? i % 3 : 0;
    const __m128i c = load(row + i);
    __m128i d = _mm_max_epu8(_mm_max_epu8(absdiff(c, load(row + i + step)), absdiff(c, load(row + i - step))),
                             _mm_max_epu8(absdiff(c, load(down + i)), absdiff(c, load(up + i))));
    d = _mm_max_epu8(d, _mm_subs_epu8(c, _mm_load_si128(reinterpret_cast<const __m128i*>(highs[phase]))));
    d = _mm_max_epu8(d, _mm_subs_epu8(_mm_load_si128(reinterpret_cast<const __m128i*>(lows[phase])), c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(d, _mm_set1_epi8(-1)));
  }
  if (i < end) {
    // The rest through the plain kernel, from the pixel that holds byte i.
    const int32_t x = i / step;
    edge_row_plain(up + step * (x - 1), row + step * (x - 1), down + step * (x - 1), out + step * (x - 1), w - x + 1,
                   step, low, high);
  }
}

}  // namespace pageprep::detail
