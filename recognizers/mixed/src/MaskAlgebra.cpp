#include "MaskAlgebra.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TARN_MASK_ALGEBRA_AVX2 1
#endif

namespace Tarn::mixed {
namespace {

// For each value of a mask byte, the bytes of its eight pixels as whites to
// lay over them: 0x00 for a kept pixel, 0xFF for a pixel that turns white,
// one byte per sample (8 bytes for grey, 24 for colour).
struct WhiteTables {
  uint8_t grey[256][8];
  uint8_t colour[256][24];
  constexpr WhiteTables() : grey{}, colour{} {
    for (int v = 0; v < 256; ++v)
      for (int i = 0; i < 8; ++i) {
        const uint8_t white = (v & (0x80 >> i)) ? 0x00 : 0xFF;
        grey[v][i] = white;
        for (int s = 0; s < 3; ++s) colour[v][i * 3 + s] = white;
      }
  }
};
constexpr WhiteTables kWhites;

// Writes one row of 8- or 24-bit pixels: the pixels whose bit in `keep` is
// set come from the page, the others are white. A whole mask byte covers 8
// or 24 bytes, written as the page's bytes OR'ed with the byte's whites.
void WriteRow(uint8_t* out, const uint8_t* page, const uint8_t* keep, size_t samples, size_t width) {
  const size_t fullBytes = width / 8;
  if (samples == 1) {
    for (size_t b = 0; b < fullBytes; ++b) {
      uint64_t p, w;
      std::memcpy(&p, page + b * 8, 8);
      std::memcpy(&w, kWhites.grey[keep[b]], 8);
      p |= w;
      std::memcpy(out + b * 8, &p, 8);
    }
  } else {
    for (size_t b = 0; b < fullBytes; ++b) {
      const uint8_t* white = kWhites.colour[keep[b]];
      for (size_t k = 0; k < 24; k += 8) {
        uint64_t p, w;
        std::memcpy(&p, page + b * 24 + k, 8);
        std::memcpy(&w, white + k, 8);
        p |= w;
        std::memcpy(out + b * 24 + k, &p, 8);
      }
    }
  }
  for (size_t x = fullBytes * 8; x < width; ++x) {
    if (keep[x / 8] & (0x80u >> (x % 8))) std::memcpy(out + x * samples, page + x * samples, samples);
    else std::memset(out + x * samples, 0xFF, samples);
  }
}

// Row buffers of the combined keep bits, on the stack for pages up to this
// many bytes per 1-bit row (an A4 page at 600 dpi needs 620).
constexpr size_t kStackRow = 2048;

}  // namespace

// The byte operations, on one run of bytes: 64 bytes a step with AVX2 where
// the processor has it (chosen at run time; the library still runs without
// it), then sixteen at a time with SSE2 (every x86-64 processor has it),
// eight with words elsewhere, then the tail.
enum class Op { kAnd, kAndNot };  // a & b, ~a & b

template <Op op>
uint64_t Apply(uint64_t a, uint64_t b) {
  return op == Op::kAnd ? (a & b) : (~a & b);
}

#if TARN_MASK_ALGEBRA_AVX2
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Answers how many bytes it did, a multiple of 64.
template <Op op>
__attribute__((target("avx2"))) size_t CombineAvx2(uint8_t* out, const uint8_t* a, const uint8_t* b,
                                                   size_t bytes) {
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + 32));
    const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 32));
    const __m256i r0 = op == Op::kAnd ? _mm256_and_si256(x0, y0) : _mm256_andnot_si256(x0, y0);
    const __m256i r1 = op == Op::kAnd ? _mm256_and_si256(x1, y1) : _mm256_andnot_si256(x1, y1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 32), r1);
  }
  return i;
}
#endif

template <Op op>
void CombineRow(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t bytes) {
  size_t i = 0;
#if TARN_MASK_ALGEBRA_AVX2
  if (HasAvx2()) i = CombineAvx2<op>(out, a, b, bytes);
#endif
#if defined(__SSE2__)
  for (; i + 16 <= bytes; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i r = op == Op::kAnd ? _mm_and_si128(x, y) : _mm_andnot_si128(x, y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
  }
#endif
  for (; i + 8 <= bytes; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    const uint64_t r = Apply<op>(x, y);
    std::memcpy(out + i, &r, 8);
  }
  for (; i < bytes; ++i) out[i] = static_cast<uint8_t>(Apply<op>(a[i], b[i]));
}

// The rows of three planes: as one run when all three hold their rows back
// to back (the usual case: no padding between rows), else row by row.
template <Op op>
void CombinePlanes(Plane target, ConstPlane a, ConstPlane b, size_t bytes, size_t rows) {
  if (rows > 0 && target.stride == bytes && a.stride == bytes && b.stride == bytes) {
    CombineRow<op>(target.data, a.data, b.data, bytes * rows);
    return;
  }
  for (size_t y = 0; y < rows; ++y) CombineRow<op>(target.Row(y), a.Row(y), b.Row(y), bytes);
}

void AndRows(Plane target, ConstPlane source, size_t bytes, size_t rows) {
  CombinePlanes<Op::kAnd>(target, {target.data, target.stride}, source, bytes, rows);
}

void InkOutsideMask(Plane target, ConstPlane lineFree, ConstPlane mask, size_t bytes, size_t rows) {
  CombinePlanes<Op::kAndNot>(target, lineFree, mask, bytes, rows);
}

void AndWithMask(Plane target, ConstPlane source, ConstPlane mask, size_t bytes, size_t rows) {
  CombinePlanes<Op::kAnd>(target, source, mask, bytes, rows);
}

void KeepInkOutsideMask(Plane target, ConstPlane page, const ConstPlane* lineFree, ConstPlane mask,
                        size_t samples, size_t width, size_t rows) {
  const size_t bytes = (width + 7) / 8;
  uint8_t stackRow[kStackRow];
  uint8_t* keep = stackRow;
  uint8_t* heapRow = nullptr;
  if (lineFree != nullptr && bytes > kStackRow) keep = heapRow = new uint8_t[bytes];
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* m = mask.Row(y);
    const uint8_t* bits = m;
    if (lineFree != nullptr) {
      CombineRow<Op::kAndNot>(keep, lineFree->Row(y), m, bytes);
      bits = keep;
    }
    WriteRow(target.Row(y), page.Row(y), bits, samples, width);
  }
  delete[] heapRow;
}

void KeepMaskedPixels(Plane target, ConstPlane page, ConstPlane mask, size_t samples, size_t width,
                      size_t rows) {
  const size_t bytes = (width + 7) / 8;
  uint8_t stackRow[kStackRow];
  uint8_t* keep = bytes > kStackRow ? new uint8_t[bytes] : stackRow;
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* m = mask.Row(y);
    for (size_t i = 0; i < bytes; ++i) keep[i] = static_cast<uint8_t>(~m[i]);
    WriteRow(target.Row(y), page.Row(y), keep, samples, width);
  }
  if (keep != stackRow) delete[] keep;
}

}  // namespace Tarn::mixed
