// The adaptive binarization filter: driver, plain row kernels and the
// colour rule; see AdaptiveThreshold.h.
#include "pageprep/AdaptiveThreshold.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal/AdaptiveThresholdRows.h"
#include "internal/BitTables.h"
#include "internal/ImageBuffers.h"
#include "pageprep/CpuFeatures.h"

namespace pageprep::detail {

namespace {

// Window sizes: gradient 3 x 3 summed over 5 x 5, extremes over 7 x 7; the
// border of 3 rows and columns always uses the fixed threshold.
constexpr int32_t kBorder = 3;
// The 5 x 5 sum reaches 2 pixels and the gradient one more, so an activity value depends on pixels
// up to 3 away, which is kBorder.
constexpr int32_t kSumRadius = 2;
constexpr int32_t kWindowRows = 7;

// The first and last pixel lack a neighbour on one side, so their gradient is set to 0 rather than
// read past the row.
void gradient_row_plain(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint16_t* g, int32_t w) {
  if (w <= 0) return;
  g[0] = 0;
  for (int32_t x = 1; x + 1 < w; ++x) g[x] = gradient_at(up, mid, down, x);
  if (w > 1) g[w - 1] = 0;
}

// Keeps, per column, the sum of the gradient rows now in the window: the entering row is added and
// the leaving row taken out. A null leave only adds, which is how the callers fill the first
// window.
void update_sums_plain(uint16_t* sums, const uint16_t* enter, const uint16_t* leave, int32_t w) {
  for (int32_t x = 0; x < w; ++x)
    sums[x] = static_cast<uint16_t>(sums[x] + enter[x] - (leave ? leave[x] : 0));
}

// Slides a 5-wide window over the column sums, giving the 5 x 5 total with one addition and one
// subtraction a pixel. The three outer columns on each side stay 0, and the window readers rely on
// that, since they do not check x themselves.
void activity_row_plain(const uint16_t* sums, int32_t w, int32_t two_a, uint8_t* active) {
  if (w <= 0) return;
  std::memset(active, 0, static_cast<size_t>(w));
  if (w < 2 * kBorder + 1) return;
  int32_t s = 0;
  for (int32_t x = kBorder - kSumRadius; x <= kBorder + kSumRadius; ++x) s += sums[x];
  for (int32_t x = kBorder; x <= w - 1 - kBorder; ++x) {
    // For x = 4 the window moves from columns 1..5 to 2..6: sums[6] enters and sums[1] leaves.
    if (x > kBorder) s += sums[x + kSumRadius] - sums[x - kSumRadius - 1];
    active[x] = s > two_a ? 255 : 0;
  }
}

// rows7[3] is the row being decided, with three rows above and below it. Inactive pixels are
// compared with the fixed threshold, active ones with a threshold made from the extremes of their
// 7 x 7 window. A pixel equal to its threshold becomes black.
void decide_row_plain(const uint8_t* const* rows7, const uint8_t* active, int32_t w, int32_t fixed,
                      int32_t strength, uint8_t* white) {
  const uint8_t* row = rows7[kBorder];
  for (int32_t x = 0; x < w; ++x) {
    const int32_t p = row[x];
    if (!active[x]) {
      white[x] = p > fixed ? 255 : 0;
      continue;
    }
    int32_t mn = 255, mx = 0;
    for (int32_t r = 0; r < kWindowRows; ++r)
      for (int32_t k = x - kBorder; k <= x + kBorder; ++k) {
        mn = std::min<int32_t>(mn, rows7[r][k]);
        mx = std::max<int32_t>(mx, rows7[r][k]);
      }
    white[x] = static_cast<int16_t>(p) > static_cast<int16_t>(window_threshold(mn, mx, strength)) ? 255 : 0;
  }
}

// Packs one decision byte a pixel into MSB-first bits: clear bits for
// black, over the n pixels of the row.
void pack_decisions(const uint8_t* white, int32_t n, uint8_t* out) {
  const int32_t whole = n / 8;
  for (int32_t i = 0; i < whole; ++i) {
    uint8_t v = 0;
    // The decision bytes are 0 or 255, so the mask yields either no bit or exactly the pixel's
    // bit.
    for (int32_t k = 0; k < 8; ++k) v = static_cast<uint8_t>(v | (white[8 * i + k] & bit_mask(k)));
    out[i] = v;
  }
  // With n = 10, v starts as 0xFF >> 2 = 0x3F and white[8] and white[9] supply the top two bits.
  if (n % 8) {
    uint8_t v = static_cast<uint8_t>(0xFF >> (n % 8));  // pixels past n stay white
    for (int32_t k = 0; k < n % 8; ++k) v = static_cast<uint8_t>(v | (white[8 * whole + k] & bit_mask(k)));
    out[whole] = v;
  }
}

void fixed_row(const uint8_t* row, int32_t n, int32_t fixed, uint8_t* white) {
  for (int32_t x = 0; x < n; ++x) white[x] = row[x] > fixed ? 255 : 0;
}

// The colour rule of rows 3 .. H - 4 of a 3-sample image.
void threshold_colour(const image_record& s, image_record& d, int32_t w, int32_t h, int32_t activity_threshold,
                      uint8_t* const* activity_rows, std::vector<uint8_t>& first, std::vector<uint16_t>& g5,
                      std::vector<uint16_t>& sums, std::vector<uint8_t>& active) {
  // First bytes of every row as a gray plane.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) first[static_cast<size_t>(y) * w + x] = s.rows[y][3 * x];
  auto plane = [&](int32_t y) { return first.data() + static_cast<size_t>(y) * w; };
  // Starting from a full copy leaves border pixels and inactive pixels with their source colour;
  // the loop below replaces active pixels only.
  for (int32_t y = 0; y < h; ++y) std::memcpy(d.rows[y], s.rows[y], static_cast<size_t>(3) * w);
  if (h < 2 * kBorder + 1) return;
  // Ring of five gradient rows, row r in slot r % 5.
  auto grow = [&](int32_t r) { return g5.data() + static_cast<size_t>(r % 5) * w; };
  std::fill(sums.begin(), sums.end(), 0);
  // Rows 1 to 5 are the window of row 3, the first one decided. Row 5 reads plane row 6, which the
  // height check above guarantees.
  for (int32_t r = 1; r <= 5; ++r) {
    gradient_row_plain(plane(r - 1), plane(r), plane(r + 1), grow(r), w);
    update_sums_plain(sums.data(), grow(r), nullptr, w);
  }
  // Doubled in 64 bits so that a large threshold cannot overflow. At -1 every pixel inside the
  // border is active, because the sums are never negative.
  const int32_t two_a = std::clamp<int64_t>(2 * int64_t{activity_threshold}, -1, 32767);
  for (int32_t y = kBorder; y <= h - 1 - kBorder; ++y) {
    if (y > kBorder) {
      // Rows y - 3 and y + 2 share a slot (for y = 4, rows 1 and 6 both use slot 1), so the
      // leaving row is copied before the new gradient overwrites it.
      std::vector<uint16_t> leaving(grow(y - 3), grow(y - 3) + w);
      gradient_row_plain(plane(y + 1), plane(y + 2), plane(y + 3), grow(y + 2), w);
      update_sums_plain(sums.data(), grow(y + 2), leaving.data(), w);
    }
    activity_row_plain(sums.data(), w, two_a, active.data());
    if (activity_rows) std::memcpy(activity_rows[y], active.data(), static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) {
      if (!active[x]) continue;
      // The start values lie outside the byte range, so the first window pixel sets both extremes
      // and their positions. Ties keep the first position in row order.
      int32_t mn = 256, mx = -1, mn_at = 0, mx_at = 0, mn_row = 0, mx_row = 0;
      for (int32_t r = y - kBorder; r <= y + kBorder; ++r)
        for (int32_t k = x - kBorder; k <= x + kBorder; ++k) {
          const int32_t v = plane(r)[k];
          if (v < mn) { mn = v; mn_at = k; mn_row = r; }
          if (v > mx) { mx = v; mx_at = k; mx_row = r; }
        }
      // With extremes 40 and 201 the midpoint is 120: a first byte of 119 takes the darkest
      // pixel's colour, 120 the brightest's. All three bytes come from the source, so pixels
      // already replaced do not influence later ones.
      const bool dark = plane(y)[x] < (mn + mx) / 2;
      const uint8_t* from = s.rows[dark ? mn_row : mx_row] + 3 * (dark ? mn_at : mx_at);
      std::memcpy(d.rows[y] + 3 * x, from, 3);
    }
  }
}

}  // namespace

const ThresholdRowKernels& plain_threshold_kernels() {
  static const ThresholdRowKernels k{gradient_row_plain, update_sums_plain, activity_row_plain, decide_row_plain};
  return k;
}

// Each interior row passes through gradient, column sums, activity, decision and packing, in that
// order, as each step reads the previous one's buffer. Failed allocation of the work rows returns
// kWrongFormat before any output is written.
int32_t threshold_gray_with(const ThresholdRowKernels& kernels, const uint8_t* const* rows, int32_t w, int32_t h,
                            uint8_t* const* out_rows, uint8_t* const* activity_rows, int32_t activity_threshold,
                            int32_t fixed_threshold, int32_t strength) {
  std::vector<uint16_t> g5, sums, leaving;
  std::vector<uint8_t> active, white;
  try {
    g5.assign(static_cast<size_t>(5) * (w + 16), 0);
    sums.assign(static_cast<size_t>(w) + 16, 0);
    leaving.assign(static_cast<size_t>(w) + 16, 0);
    active.assign(static_cast<size_t>(w) + 16, 0);
    white.assign(static_cast<size_t>(w) + 16, 0);
  } catch (const std::bad_alloc&) {
    return kWrongFormat;
  }
  // -1 makes every pixel judged by the fixed threshold white and 255 makes it black, so wider
  // values would add nothing.
  const int32_t fixed = std::clamp(fixed_threshold, -1, 255);
  auto border_row = [&](int32_t y) {
    fixed_row(rows[y], w, fixed, white.data());
    pack_decisions(white.data(), w, out_rows[y]);
  };
  // With fewer than 7 rows no pixel has a full window, so the whole image uses the fixed threshold
  // and the activity rows stay unwritten.
  if (h < 2 * kBorder + 1 || w < 1) {
    for (int32_t y = 0; y < h; ++y) border_row(y);
    return kOk;
  }
  for (int32_t y = 0; y < kBorder; ++y) border_row(y);
  for (int32_t y = h - kBorder; y < h; ++y) border_row(y);
  auto grow = [&](int32_t r) { return g5.data() + static_cast<size_t>(r % 5) * (w + 16); };
  for (int32_t r = 1; r <= 5; ++r) {
    kernels.gradient_row(rows[r - 1], rows[r], rows[r + 1], grow(r), w);
    kernels.update_sums(sums.data(), grow(r), nullptr, w);
  }
  const int32_t two_a = static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t{activity_threshold}, -1, 32767));
  for (int32_t y = kBorder; y <= h - 1 - kBorder; ++y) {
    if (y > kBorder) {
      // Row y + 2 enters the 5-row window and takes the ring slot of row y - 3.
      std::memcpy(leaving.data(), grow(y - 3), static_cast<size_t>(w) * sizeof(uint16_t));
      kernels.gradient_row(rows[y + 1], rows[y + 2], rows[y + 3], grow(y + 2), w);
      kernels.update_sums(sums.data(), grow(y + 2), leaving.data(), w);
    }
    kernels.activity_row(sums.data(), w, two_a, active.data());
    if (activity_rows) std::memcpy(activity_rows[y], active.data(), static_cast<size_t>(w));
    // The pointer is moved back three rows so that entry 3 is row y; the loop bounds keep entries
    // 0 to 6 inside the image.
    kernels.decide_row(rows + y - kBorder, active.data(), w, fixed, strength, white.data());
    pack_decisions(white.data(), w, out_rows[y]);
  }
  return kOk;
}

}  // namespace pageprep::detail

// A 24-bit source needs a 24-bit destination and gets colours from local extremes, without using
// the fixed threshold or strength; an 8-bit source gives a 1-bit result.
int32_t dither_threshold_to_bitonal(image_record source, image_record* destination, image_record* activity,
                                    int32_t activity_threshold, int32_t fixed_threshold, int32_t strength) {
  using namespace pageprep::detail;
  detect_cpu_features();
  if (destination == nullptr || !has_pixels(source) || !has_pixels(*destination)) return kWrongFormat;
  const bool colour = source.bits_per_pixel == 24 && source.samples_per_pixel == 3;
  if (!colour && !(source.bits_per_pixel == 8 && source.samples_per_pixel == 1)) return kWrongFormat;
  if (colour ? (destination->bits_per_pixel != 24 || destination->samples_per_pixel != 3)
             : destination->bits_per_pixel != 1)
    return kWrongFormat;
  // Only the area common to both images is processed.
  const int32_t w = std::min(source.width, destination->width);
  const int32_t h = std::min(source.height, destination->height);
  uint8_t* const* activity_rows = nullptr;
  // The activity image is optional; when it has rows it must be 8-bit and cover the processed
  // area. Its top and bottom three rows are not written.
  if (activity != nullptr && activity->rows != nullptr) {
    if (activity->bits_per_pixel != 8 || activity->width < w || activity->height < h) return kWrongFormat;
    activity_rows = activity->rows;
  }
  if (colour) {
    std::vector<uint8_t> first, active;
    std::vector<uint16_t> g5, sums;
    try {
      first.resize(static_cast<size_t>(w) * h);
      active.resize(static_cast<size_t>(w));
      g5.resize(static_cast<size_t>(5) * w);
      sums.resize(static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
      return kWrongFormat;
    }
    threshold_colour(source, *destination, w, h, activity_threshold, activity_rows, first, g5, sums, active);
    return kOk;
  }
  const cpu_feature_flags& f = cpu_features();
  // A strength outside 0 .. 255 selects the plain kernels on any processor.
  const bool vector_form = (f.mmx_ext || f.mmx) && strength >= 0 && strength <= 255;
  return threshold_gray_with(vector_form ? sse2_threshold_kernels() : plain_threshold_kernels(), source.rows, w,
                             h, destination->rows, activity_rows, activity_threshold, fixed_threshold, strength);
}
