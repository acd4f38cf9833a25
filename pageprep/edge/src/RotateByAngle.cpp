// Rotation by any angle; see RotateByAngle.h.
#include "pageprep/RotateByAngle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "internal/RotateKernels.h"

namespace {

// Paints a rotated and scaled copy of a byte-per-pixel image by stepping through the source in
// fixed point along each destination row. rotate_image_by_angle derives the steps, clips each row
// with find_inside_span to the pixels whose kernel reads stay inside the source, has RowCache
// supply the rows, and runs a nearest, bilinear or bicubic kernel over that span; the rest gets
// the fill byte. The kernels check no bounds, so the clipping and RowCache::bring must come before
// them.
constexpr int32_t kFractionBits = 14;
constexpr int64_t kOne = int64_t{1} << kFractionBits;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr int32_t kMinimumInterpolatedSpan = 4;

// Keeps the top 8 of the 14 fraction bits: position 1.5 is 24576, and 24576 >> 6 = 384, which
// masks to 128, one half.
int32_t fraction_index(int32_t position) { return (position >> 6) & 255; }

// trunc(16384 x v) as a 32-bit value; values beyond the range saturate
// (only absurd scales or origins reach them).
int32_t to_fixed(double v) {
  const double scaled = v * static_cast<double>(kOne);
  // The negated comparison also catches NaN, and both limits are tested first because converting
  // an out-of-range double to int32_t is undefined.
  if (!(scaled > -2147483648.0)) return INT32_MIN;
  if (!(scaled < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(scaled);
}

// C++ division truncates toward zero, so a negative inexact quotient is lowered by one: -7 / 2
// gives -3, corrected to -4.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// Narrows [lo, hi] to the u with v_min <= p0 + u step <= v_max.
bool narrow(int64_t p0, int64_t step, int64_t v_min, int64_t v_max, int64_t* lo, int64_t* hi) {
  // An image too small for the kernel arrives here as an empty range: bicubic on width 3 has x_min
  // 16384 and x_max 16383.
  if (v_min > v_max) return false;
  // The coordinate is constant along the row, so either the whole range stays or none of it does.
  if (step == 0) return p0 >= v_min && p0 <= v_max;
  // Rounding goes inward at both ends. With p0 = -10, step 4 and limits 0..20, lo becomes ceil(10
  // / 4) = 3 (position 2) and hi becomes floor(30 / 4) = 7 (position 18). A negative step swaps
  // the limits.
  if (step > 0) {
    *lo = std::max(*lo, ceil_div(v_min - p0, step));
    *hi = std::min(*hi, floor_div(v_max - p0, step));
  } else {
    *lo = std::max(*lo, ceil_div(v_max - p0, step));
    *hi = std::min(*hi, floor_div(v_min - p0, step));
  }
  return *lo <= *hi;
}

uint8_t clamp_byte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The source rows as the kernels see them: in place without a tone table,
// else mapped once into a ring of row buffers.
class RowCache {
 public:
  bool init(const image_record& source, const uint8_t* tone_table, int32_t ring_rows) {
    table_ = tone_table;
    // Only the address is kept, so the source record must outlive the cache.
    source_ = &source;
    try {
      pointers_.assign(static_cast<size_t>(source.height), nullptr);
      if (table_ != nullptr) slot_row_.assign(static_cast<size_t>(std::max(1, std::min(ring_rows, source.height))), -1);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (table_ == nullptr) {
      for (int32_t j = 0; j < source.height; ++j) pointers_[static_cast<size_t>(j)] = source.rows[j];
      return true;
    }
    ring_rows_ = std::max(1, std::min(ring_rows, source.height));
    ring_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(ring_rows_) * static_cast<size_t>(source.width)));
    return ring_ != nullptr;
  }
  ~RowCache() { std::free(ring_); }

  // Makes rows first..last (clamped to the image) available.
  void bring(int32_t first, int32_t last) {
    if (table_ == nullptr) return;
    first = std::max(first, 0);
    last = std::min(last, source_->height - 1);
    for (int32_t j = first; j <= last; ++j) {
      // Row j shares its slot with rows j ± ring_rows_; with 5 slots, row 7 replaces row 2. One
      // call must therefore ask for no more rows than the ring holds, and pointers from earlier
      // calls may by then refer to another row's data.
      const int32_t slot = j % ring_rows_;
      uint8_t* buffer = ring_ + static_cast<size_t>(slot) * static_cast<size_t>(source_->width);
      // Neighbouring destination rows read overlapping source rows, so a row still in its slot is
      // not mapped again.
      if (slot_row_[static_cast<size_t>(slot)] != j) {
        map_row_through_table(source_->width, source_->rows[j], table_, buffer);
        slot_row_[static_cast<size_t>(slot)] = j;
      }
      pointers_[static_cast<size_t>(j)] = buffer;
    }
  }

  const uint8_t* const* rows() const { return pointers_.data(); }

 private:
  const image_record* source_ = nullptr;
  const uint8_t* table_ = nullptr;
  std::vector<const uint8_t*> pointers_;
  std::vector<int32_t> slot_row_;
  uint8_t* ring_ = nullptr;
  int32_t ring_rows_ = 0;
};

void nearest_span(const kernel_row_job& job) {
  int32_t x = job.x, y = job.y;
  for (int32_t k = 0; k < job.count; ++k, x += job.step_x, y += job.step_y) {
    // The shifts floor the position and a single source pixel is read, so this kernel needs no
    // rows beyond those the span touches.
    job.destination[k] = job.rows[y >> kFractionBits][x >> kFractionBits];
  }
}

}  // namespace

// Works at 64 times the pixel scale vertically, then at 16 times for the final rounding. For
// corners 10, 20, 30, 40 and both fractions 128: h = 64, left = 1280, right = 1920, d = 80, and
// (320 + 80 + 8) >> 4 = 25. The SSE2 kernel repeats these steps in 16-bit lanes, so a change here
// must be made there too; halving fy keeps the product within 255 * 127 = 32385.
uint8_t bilinear_value(int32_t tl, int32_t tr, int32_t bl, int32_t br, int32_t fx, int32_t fy) {
  const int32_t h = fy >> 1;
  const int32_t left = 64 * tl + (((bl - tl) * h) >> 1);
  const int32_t right = 64 * tr + (((br - tr) * h) >> 1);
  const int32_t d = ((right - left) * (64 * fx)) >> 16;
  return clamp_byte(((left >> 2) + d + 8) >> 4);
}

void bilinear_row_kernel(const kernel_row_job& job) {
  int32_t x = job.x, y = job.y;
  for (int32_t k = 0; k < job.count; ++k, x += job.step_x, y += job.step_y) {
    const int32_t i = x >> kFractionBits, j = y >> kFractionBits;
    const uint8_t* top = job.rows[j] + i;
    // Row j + 1 and column i + 1 exist because the caller's upper limits stop one pixel short of
    // the source's last row and column.
    const uint8_t* bottom = job.rows[j + 1] + i;
    job.destination[k] = bilinear_value(top[0], top[1], bottom[0], bottom[1], fraction_index(x), fraction_index(y));
  }
}

void bicubic_row_kernel(const kernel_row_job& job) {
  int32_t x = job.x, y = job.y;
  for (int32_t k = 0; k < job.count; ++k, x += job.step_x, y += job.step_y) {
    const int32_t i = x >> kFractionBits, j = y >> kFractionBits;
    const int16_t* wx = job.weights[fraction_index(x)];
    const int16_t* wy = job.weights[fraction_index(y)];
    int32_t sum = 0;
    for (int32_t r = 0; r < 4; ++r) {
      const uint8_t* p = job.rows[j - 1 + r] + i - 1;
      // Weights sum to 64, so adding 32 before the shift by 6 rounds to nearest. The horizontal
      // sums may fall outside 0..255 because outer weights can be negative; only the final value
      // is clamped.
      const int32_t g = (wx[0] * p[0] + wx[1] * p[1] + wx[2] * p[2] + wx[3] * p[3] + 32) >> 6;
      sum += wy[r] * g;
    }
    job.destination[k] = clamp_byte((sum + 32) >> 6);
  }
}

// Fills one row of four weights per fraction index and returns the caller's storage, which must
// outlive the use of the table. For t = 128 the weights are -8, 40, 40, -8; for t = 0 they are 0,
// 64, 0, 0.
const int16_t (*build_bicubic_weights(int16_t (*storage)[4]))[4] {
  for (int32_t t = 0; t < 256; ++t) {
    const int32_t before = ((512 - t) * t * t - 65536 * t) >> 18;
    const int32_t after = (((256 - t) * t + 65536) * t) >> 18;
    const int32_t second = (t * t * (t - 256)) >> 18;
    storage[t][0] = static_cast<int16_t>(before);
    // Taking the remainder puts the rounding error of the other three here, so each row sums to
    // exactly 64 and flat areas keep their value.
    storage[t][1] = static_cast<int16_t>(64 - before - after - second);
    storage[t][2] = static_cast<int16_t>(after);
    storage[t][3] = static_cast<int16_t>(second);
  }
  return storage;
}

void map_row_through_table(int32_t count, const uint8_t* source, const uint8_t* tone_table, uint8_t* destination) {
  if (tone_table == nullptr) {
    std::memcpy(destination, source, static_cast<size_t>(count));
    return;
  }
  for (int32_t k = 0; k < count; ++k) destination[k] = tone_table[source[k]];
}

// first and last are inclusive and serve as both input and output: the incoming range is cut by
// the x limits, then by the y limits. When nothing remains the function returns 0 and leaves both
// unchanged.
int32_t find_inside_span(int64_t x0, int64_t y0, int64_t step_x, int64_t step_y, int64_t x_min, int64_t x_max,
                         int64_t y_min, int64_t y_max, int32_t* first, int32_t* last) {
  int64_t lo = *first, hi = *last;
  if (lo > hi || !narrow(x0, step_x, x_min, x_max, &lo, &hi) || !narrow(y0, step_y, y_min, y_max, &lo, &hi)) {
    return 0;
  }
  *first = static_cast<int32_t>(lo);
  *last = static_cast<int32_t>(hi);
  return 1;
}

// Builds the inverse mapping, from destination to source, in which (dest_x, dest_y) lands on
// (origin_x, origin_y). At angle 0 and scale 2, step_x is 8192, half a source pixel per column.
// Both scales must be nonzero. The coefficients are narrowed to float before conversion, so
// computing them in double throughout could change the low bits of the steps.
rotation_steps rotation_fixed_point_steps(float angle, float scale_x, float scale_y, float origin_x, float origin_y,
                                          float dest_x, float dest_y) {
  const float a = 1.0f / scale_x;
  const float b = 1.0f / scale_y;
  const float theta = static_cast<float>(static_cast<double>(angle) * kRadiansPerDegree);
  const double c = std::cos(static_cast<double>(theta));
  const double s = std::sin(static_cast<double>(theta));
  const float A = static_cast<float>(a * c);
  const float B = static_cast<float>(b * c);
  const float C = static_cast<float>(a * s);
  const float D = static_cast<float>(b * s);
  rotation_steps steps;
  steps.step_x = to_fixed(A);
  steps.step_y = to_fixed(-C);
  steps.row_x = to_fixed(D);
  steps.row_y = to_fixed(B);
  const float P = static_cast<float>(static_cast<double>(origin_x) - static_cast<double>(A) * dest_x -
                                     static_cast<double>(D) * dest_y);
  const float Q = static_cast<float>(static_cast<double>(C) * dest_x + static_cast<double>(origin_y) -
                                     static_cast<double>(B) * dest_y);
  steps.x0 = to_fixed(P);
  steps.y0 = to_fixed(Q);
  return steps;
}

int32_t rotate_image_by_angle(image_record source, image_record* destination, float angle, float scale_x,
                              float scale_y, float origin_x, float origin_y, float dest_x, float dest_y,
                              int32_t fill, const uint8_t* tone_table, int32_t interpolation, int32_t* status) {
  if (status != nullptr) *status = 0;
  // A rotation that cannot be computed paints nothing: every destination
  // pixel would become fill.
  for (float v : {angle, scale_x, scale_y, origin_x, origin_y, dest_x, dest_y}) {
    if (!std::isfinite(v)) return kRotationArgumentsUnusable;
  }
  if (scale_x == 0.0f || scale_y == 0.0f) return kRotationArgumentsUnusable;
  // The fill value passes through the tone table like the source pixels, with its low byte as the
  // index.
  if (tone_table != nullptr) fill = tone_table[fill & 255];
  const uint8_t fill_byte = static_cast<uint8_t>(fill);
  // Every interpolation value other than kBilinearInterpolation selects bicubic.
  const bool bicubic = interpolation != kBilinearInterpolation;
  if (destination->width <= 0) return 0;
  if (source.width <= 0 || source.height <= 0 || source.rows == nullptr) {
    for (int32_t v = 0; v < destination->height; ++v) {
      std::memset(destination->rows[v], fill_byte, static_cast<size_t>(destination->width));
    }
    return 0;
  }

  const rotation_steps steps =
      rotation_fixed_point_steps(angle, scale_x, scale_y, origin_x, origin_y, dest_x, dest_y);
  const int32_t step_x = steps.step_x, step_y = steps.step_y, row_x = steps.row_x, row_y = steps.row_y;
  const int64_t X0 = steps.x0, Y0 = steps.y0;

  const int64_t margin_low = bicubic ? kOne : 0;
  const int64_t margin_high = bicubic ? 2 : 1;
  const int64_t x_min = margin_low, y_min = margin_low;
  // The limit keeps each kernel's farthest read on the last pixel. At width 100, bilinear allows
  // columns up to 98 and reads 99; bicubic allows up to 97 and also reads 99. The INT32_MAX cap
  // lets clipped positions fit the kernels' 32-bit fields.
  const int64_t x_max = std::min<int64_t>((source.width - margin_high) * kOne - 1, INT32_MAX);
  const int64_t y_max = std::min<int64_t>((source.height - margin_high) * kOne - 1, INT32_MAX);
  const int32_t reach_above = bicubic ? 1 : 0;
  const int32_t reach_below = bicubic ? 2 : 1;

  // The rows one destination row spans, plus the kernel's reach.
  const int64_t spanned = (std::abs(static_cast<int64_t>(step_y)) * destination->width) >> kFractionBits;
  RowCache cache;
  // The 2 covers the partly crossed rows at both ends. With step_y 286 and width 1000, spanned is
  // 17, so bicubic gets 17 + 2 + 3 = 22 slots, or the source height if that is less.
  if (!cache.init(source, tone_table, static_cast<int32_t>(std::min<int64_t>(spanned + 2 + reach_above + reach_below,
                                                                             source.height)))) {
    return -1;
  }
  int16_t weights[256][4];
  const int16_t(*table)[4] = bicubic ? build_bicubic_weights(weights) : nullptr;
  const bool vector = pageprep::detail::rotate_vector_kernels_available();

  for (int32_t v = 0; v < destination->height; ++v) {
    uint8_t* out = destination->rows[v];
    // Row starts stay in 64 bits because they can lie far outside the source before clipping.
    const int64_t row_start_x = X0 + static_cast<int64_t>(v) * row_x;
    const int64_t row_start_y = Y0 + static_cast<int64_t>(v) * row_y;
    int32_t first = 0, last = destination->width - 1;
    if (!find_inside_span(row_start_x, row_start_y, step_x, step_y, x_min, x_max, y_min, y_max, &first, &last)) {
      std::memset(out, fill_byte, static_cast<size_t>(destination->width));
      continue;
    }
    kernel_row_job job{};
    job.count = last - first + 1;
    job.x = static_cast<int32_t>(row_start_x + static_cast<int64_t>(first) * step_x);
    job.y = static_cast<int32_t>(row_start_y + static_cast<int64_t>(first) * step_y);
    job.step_x = step_x;
    job.step_y = step_y;
    job.destination = out + first;
    job.weights = table;
    job.width = source.width;
    job.height = source.height;
    const int32_t end_y = static_cast<int32_t>(row_start_y + static_cast<int64_t>(last) * step_y);
    // y changes linearly along the span, so its two ends give the lowest and highest rows
    // whichever sign step_y has.
    const int32_t top = std::min(job.y, end_y) >> kFractionBits;
    const int32_t bottom = std::max(job.y, end_y) >> kFractionBits;
    if (job.count < kMinimumInterpolatedSpan) {
      cache.bring(top, bottom);
    } else {
      cache.bring(top - reach_above, bottom + reach_below);
    }
    job.rows = cache.rows();
    // Spans under four pixels take the nearest pixel whatever the interpolation, which is why no
    // extra rows were brought in for them.
    if (job.count < kMinimumInterpolatedSpan) {
      nearest_span(job);
    } else if (bicubic) {
      vector ? pageprep::detail::bicubic_row_kernel_sse2(job) : bicubic_row_kernel(job);
    } else {
      vector ? pageprep::detail::bilinear_row_kernel_sse2(job) : bilinear_row_kernel(job);
    }
    // Fills only what lies left and right of the span; either length may be zero.
    std::memset(out, fill_byte, static_cast<size_t>(first));
    std::memset(out + last + 1, fill_byte, static_cast<size_t>(destination->width - last - 1));
  }
  return 0;
}
