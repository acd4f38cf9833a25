// Block-averaging reductions and the area-weighted row change; see Downscale.h.
#include "pageprep/Downscale.h"

#include <cstring>
#include <vector>

#include "internal/DownscaleKernels.h"
#include "internal/ImageBuffers.h"

namespace {

using namespace pageprep::detail;

// Shrinks gray and colour images by averaging blocks of pixels, and changes an image's height by
// weighting source rows by how much each output row covers of them. The fixed-factor functions all
// go through `downscale`, which checks the input, allocates the result and picks the worker for
// the pixel size. The worker handles the whole blocks first, with special code for common factors,
// and then, if rounding up was asked for, the narrower blocks at the right and bottom edges.
bool reducible(const image_record& s) {
  if (!has_pixels(s) || s.bits_per_pixel == 1) return false;
  if (s.bits_per_pixel == 8) return s.samples_per_pixel == 1;
  return s.bits_per_pixel >= 24 && (s.samples_per_pixel == 3 || s.samples_per_pixel == 4);
}

// The old destination is released before the new one is allocated, so callers do all their checks
// first. Depth and sample count are taken over from the source, so one byte offset fits the rows
// of both images.
int32_t create_reduced(const image_record& s, image_record* d, int32_t width, int32_t height, int32_t xdpi,
                       int32_t ydpi) {
  release_image(d);
  return allocate_image(d, s.bits_per_pixel, s.samples_per_pixel, width, height, xdpi, ydpi, s.reserved, false);
}

// Rounded mean of the block of source pixel (bx, by) with bw x bh pixels,
// channel c, N bytes a pixel.
template <int N>
uint8_t block_mean(const image_record& s, int32_t bx, int32_t by, int32_t bw, int32_t bh, int32_t c) {
  uint32_t sum = 0;
  for (int32_t y = by; y < by + bh; ++y) {
    const uint8_t* row = s.rows[y] + N * bx + c;
    for (int32_t x = 0; x < bw; ++x) sum += row[N * x];
  }
  const uint32_t n = static_cast<uint32_t>(bw * bh);
  // Adding half the count rounds to nearest, halves upwards: a sum of 10 over 4 pixels gives 12 /
  // 4 = 3.
  return static_cast<uint8_t>((sum + n / 2) / n);
}

// Whole blocks of a fixed factor F; the inner sum has a fixed length.
template <int F, int N>
void reduce_whole(const image_record& s, image_record& d, int32_t out_w, int32_t out_h) {
  // With the factor known at compile time, the loops over the block have constant bounds and the
  // division has a constant divisor.
  constexpr uint32_t kArea = F * F;
  for (int32_t y = 0; y < out_h; ++y) {
    const uint8_t* rows[F];
    for (int r = 0; r < F; ++r) rows[r] = s.rows[F * y + r];
    uint8_t* out = d.rows[y];
    for (int32_t x = 0; x < out_w; ++x) {
      // Of a 4-byte pixel only the first three bytes are averaged.
      for (int c = 0; c < (N == 1 ? 1 : 3); ++c) {
        uint32_t sum = 0;
        for (int r = 0; r < F; ++r)
          for (int k = 0; k < F; ++k) sum += rows[r][N * (F * x + k) + c];
        out[N * x + c] = static_cast<uint8_t>((sum + kArea / 2) / kArea);
      }
    }
  }
}

template <int N>
void reduce_whole_general(const image_record& s, image_record& d, int32_t f, int32_t out_w, int32_t out_h) {
  for (int32_t y = 0; y < out_h; ++y)
    for (int32_t x = 0; x < out_w; ++x)
      for (int c = 0; c < (N == 1 ? 1 : 3); ++c) d.rows[y][N * x + c] = block_mean<N>(s, f * x, f * y, f, f, c);
}

// The factor-2 worker: vector kernels for gray and 3-byte pixels.
template <int N>
void reduce_whole_2(const image_record& s, image_record& d, int32_t out_w, int32_t out_h) {
  if constexpr (N == 1) {
    const bool avx2 = cpu_has_avx2();
    for (int32_t y = 0; y < out_h; ++y) {
      if (avx2) average_pairs_8bit_avx2(s.rows[2 * y], s.rows[2 * y + 1], d.rows[y], out_w);
      else average_pairs_8bit_sse2(s.rows[2 * y], s.rows[2 * y + 1], d.rows[y], out_w);
    }
  } else if constexpr (N == 3) {
    if (cpu_has_avx2()) {
      for (int32_t y = 0; y < out_h; ++y) average_pairs_24bit_avx2(s.rows[2 * y], s.rows[2 * y + 1], d.rows[y], out_w);
      return;
    }
    if (cpu_has_ssse3()) {
      for (int32_t y = 0; y < out_h; ++y) average_pairs_24bit_ssse3(s.rows[2 * y], s.rows[2 * y + 1], d.rows[y], out_w);
      return;
    }
    // The plain SSE2 kernel needs working space: 6 bytes per output pixel, as much as the two
    // 3-byte source pixels of one row that go into it. It is allocated once and reused for each
    // row.
    std::vector<uint8_t> scratch(static_cast<size_t>(out_w) * 6);
    for (int32_t y = 0; y < out_h; ++y)
      average_pairs_24bit_sse2(s.rows[2 * y], s.rows[2 * y + 1], d.rows[y], out_w, scratch.data());
  } else {
    reduce_whole<2, N>(s, d, out_w, out_h);
  }
}

// The partial last column and row of a ceiling reduction.
template <int N>
void reduce_partial(const image_record& s, image_record& d, int32_t f, int32_t whole_w, int32_t whole_h) {
  // With f = 4 and a width of 10 there are 2 whole blocks and a rest of 2, so the third output
  // column averages blocks 2 pixels wide and 4 high.
  const int32_t rest_w = s.width - f * whole_w;
  const int32_t rest_h = s.height - f * whole_h;
  const int32_t channels = N == 1 ? 1 : 3;
  // Factor 2 has its own edge rule: the corner pixel is copied and a pair is rounded down. The
  // pair 10 and 11 gives 10 here, while `block_mean` would give 11.
  auto mean = [&](int32_t bx, int32_t by, int32_t bw, int32_t bh, int32_t c) -> uint8_t {
    if (f != 2) return block_mean<N>(s, bx, by, bw, bh, c);
    if (bw == 1 && bh == 1) return s.rows[by][N * bx + c];
    // A pair of pixels: truncated mean.
    const uint8_t a = s.rows[by][N * bx + c];
    // A width of 2 means the pair lies side by side in the last row; otherwise it lies one above
    // the other in the last column.
    const uint8_t b = bw == 2 ? s.rows[by][N * (bx + 1) + c] : s.rows[by + 1][N * bx + c];
    return static_cast<uint8_t>((a + b) >> 1);
  };
  if (rest_w > 0)
    for (int32_t y = 0; y < whole_h; ++y)
      for (int32_t c = 0; c < channels; ++c) d.rows[y][N * whole_w + c] = mean(f * whole_w, f * y, rest_w, f, c);
  if (rest_h > 0)
    for (int32_t x = 0; x < whole_w; ++x)
      for (int32_t c = 0; c < channels; ++c) d.rows[whole_h][N * x + c] = mean(f * x, f * whole_h, f, rest_h, c);
  // The corner block is short in both directions, so neither of the loops above has filled it.
  if (rest_w > 0 && rest_h > 0)
    for (int32_t c = 0; c < channels; ++c)
      d.rows[whole_h][N * whole_w + c] = mean(f * whole_w, f * whole_h, rest_w, rest_h, c);
}

template <int N>
void reduce(const image_record& s, image_record& d, int32_t f, int32_t whole_w, int32_t whole_h, bool ceiling) {
  switch (f) {
    case 2: reduce_whole_2<N>(s, d, whole_w, whole_h); break;
    case 3: reduce_whole<3, N>(s, d, whole_w, whole_h); break;
    case 4: reduce_whole<4, N>(s, d, whole_w, whole_h); break;
    case 6: reduce_whole<6, N>(s, d, whole_w, whole_h); break;
    default: reduce_whole_general<N>(s, d, f, whole_w, whole_h); break;
  }
  if (ceiling) reduce_partial<N>(s, d, f, whole_w, whole_h);
}

int32_t downscale(image_record s, int32_t f, image_record* d, int32_t ceiling) {
  if (d == nullptr || f < 1 || !reducible(s)) return kWrongFormat;
  // Only the value 1 asks for rounding up; any other value drops the incomplete blocks.
  const bool up = ceiling == 1;
  const int32_t whole_w = s.width / f;
  const int32_t whole_h = s.height / f;
  const int32_t out_w = up ? (s.width + f - 1) / f : whole_w;
  const int32_t out_h = up ? (s.height + f - 1) / f : whole_h;
  // A source smaller than the factor has no whole block. Width 3 with factor 4 gives no column
  // when rounding down and is refused, but one column when rounding up.
  if (out_w < 1 || out_h < 1) return kWrongFormat;
  const int32_t result = create_reduced(s, d, out_w, out_h, s.x_dpi / f, s.y_dpi / f);
  if (result != kOk) return result;
  const int32_t n = pixel_step(s);
  if (n == 1) reduce<1>(s, *d, f, whole_w, whole_h, up);
  else if (n == 3) reduce<3>(s, *d, f, whole_w, whole_h, up);
  else reduce<4>(s, *d, f, whole_w, whole_h, up);
  return kOk;
}

}  // namespace

int32_t downscale_image(image_record source, int32_t factor, image_record* destination, int32_t ceiling) {
  return downscale(source, factor, destination, ceiling);
}
int32_t downscale_image_by_2(image_record source, image_record* destination, int32_t ceiling) {
  return downscale(source, 2, destination, ceiling);
}
int32_t downscale_image_by_3(image_record source, image_record* destination, int32_t ceiling) {
  return downscale(source, 3, destination, ceiling);
}
int32_t downscale_image_by_4(image_record source, image_record* destination, int32_t ceiling) {
  return downscale(source, 4, destination, ceiling);
}
int32_t downscale_image_by_6(image_record source, image_record* destination, int32_t ceiling) {
  return downscale(source, 6, destination, ceiling);
}

int32_t rescale_image_height(image_record source, int32_t new_height, image_record* destination) {
  if (destination == nullptr || new_height < 1 || !reducible(source)) return kWrongFormat;
  const int64_t h = source.height;
  const int64_t n = new_height;
  // Only the vertical resolution follows the new height; the product is formed in 64 bits so that
  // it cannot overflow.
  const int32_t ydpi = static_cast<int32_t>(int64_t{source.y_dpi} * n / h);
  const int32_t result = create_reduced(source, destination, source.width, new_height, source.x_dpi, ydpi);
  if (result != kOk) return result;
  const int32_t step = pixel_step(source);
  const int32_t channels = step == 1 ? 1 : 3;
  for (int64_t i = 0; i < n; ++i) {
    // Positions are counted in n-ths of a source row, so everything stays in integers: a source
    // row is n units high and an output row h units. For h = 5 and n = 3, output row 1 covers
    // units 5 to 10.
    const int64_t s = i * h;
    const int64_t r0 = s / n;
    // The share of the first source row. In the example r0 = 1 and w0 = 3 - 2 = 1, as units 3 to 5
    // of that row belong to output row 0.
    const int64_t w0 = n - s % n;
    const int64_t r1 = (s + h) / n;
    // What is left for the last row touched: r1 = 3 and w1 = (5 - 1) % 3 = 1. The sum is then row
    // 1 + 3 * row 2 + row 3, and the weights add up to h, the divisor used below.
    const int64_t w1 = (h - w0) % n;
    uint8_t* out = destination->rows[i];
    for (int32_t x = 0; x < source.width; ++x)
      for (int32_t c = 0; c < channels; ++c) {
        const int64_t off = int64_t{x} * step + c;
        int64_t sum = w0 * source.rows[r0][off];
        for (int64_t r = r0 + 1; r < r1 && r < h; ++r) sum += n * source.rows[r][off];
        // When the output row ends exactly on a row border, `w1` is 0 and `r1` can equal h, so
        // that row must not be read.
        if (w1 > 0 && r1 < h && r1 > r0) sum += w1 * source.rows[r1][off];
        out[off] = static_cast<uint8_t>((sum + h / 2) / h);
      }
  }
  return kOk;
}
