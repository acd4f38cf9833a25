// Page background colour estimate; see PageBackground.h.
#include "pageprep/PageBackground.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "internal/ImageBuffers.h"
#include "pageprep/LineFit.h"
#include "pageprep/NumericGeometry.h"

namespace {

// Estimates the paper colour from a grid of samples inside the page quad, away from its borders.
// For 8- and 24-bit images, one pass fills a coarse histogram, which finds the commonest colour
// cell, and fine histograms per channel, whose median near that cell gives the final value. For
// 1-bit images a vote between black and white bytes decides. The result is three bytes in the
// pixel's own channel order, and -1 means the arguments or memory did not allow an estimate.
constexpr double kReferenceDpi = 300.0;
constexpr int32_t kLevels = 256;

}  // namespace

int32_t estimate_page_background_color(image_record image, page_quad quad, int32_t margin_factor, int32_t step,
                                       int32_t bins, uint8_t* colour) {
  const int32_t bits = image.bits_per_pixel;
  if (bits != 1 && bits != 8 && bits != 24) return -1;
  if (bins < 1 || bins > kLevels || step < 1 || image.rows == nullptr) return -1;
  // Rounded down, so bins that do not divide 256 leave values past the last cell: 100 bins give
  // cells of 2, and the indexing below puts 200 and up into bin 99.
  const int32_t cell = kLevels / bins;
  std::vector<uint32_t> coarse;
  try {
    if (bits == 24) coarse.assign(static_cast<size_t>(bins) * bins * bins, 0);
    else if (bits == 8) coarse.assign(static_cast<size_t>(bins), 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  uint32_t channel[3][kLevels] = {};

  // The border left out grows with the slant of the left side.
  const double rise = quad.bl.y - quad.tl.y;
  const double t = rise != 0 ? (quad.bl.x - quad.tl.x) / rise : 0.0;
  // A slant of 0.75 stretches the border by 1.25, so a factor of 20 at 300 dpi gives 25 pixels.
  const double margin_d = std::sqrt(t * t + 1) * margin_factor * image.x_dpi / kReferenceDpi;
  // Clamped before the cast because converting an out-of-range double to an integer is undefined;
  // a non-finite margin counts as 0.
  const int32_t margin = std::isfinite(margin_d) ? static_cast<int32_t>(std::clamp(margin_d, -1e9, 1e9)) : 0;
  page_quad inner = quad;
  shrink_quad(margin, &inner);
  const double first_d = std::max(std::min(inner.tl.y, inner.tr.y), static_cast<double>(margin));
  const double end_d = std::min(std::max(inner.bl.y, inner.br.y), static_cast<double>(image.height - margin));
  // Corners may lie outside the image, so the row range is held to it before any row is read.
  const int32_t first = static_cast<int32_t>(std::clamp(first_d, 0.0, static_cast<double>(image.height)));
  const int32_t end = static_cast<int32_t>(std::clamp(end_d, 0.0, static_cast<double>(image.height)));
  const int32_t samples = image.samples_per_pixel;
  // 1-bit rows are stepped in whole bytes, at least one: a step of 20 becomes 2 bytes, a step of 5
  // becomes 1.
  const int32_t bit_step = std::max(step / 8 * 8, 8) / 8;
  int64_t black = 0, white = 0;
  for (int32_t y = first; y < end; y += step) {
    int32_t xl = 0, xr = 0;
    quad_row_span(y, inner, &xl, &xr);
    if (xl > image.width || xr < 0) continue;
    // The margin is applied again against the image edge, since shrink_quad leaves a small quad as
    // it was. The clamps after it keep the columns valid even for a negative margin.
    xl = std::max(xl, margin);
    xr = std::min(xr, image.width - margin - 1);
    xl = std::max(xl, 0);
    xr = std::min(xr, image.width - 1);
    const uint8_t* row = image.rows[y];
    if (bits == 1) {
      const int32_t last_byte = std::min(xr, image.width - margin - 1) / 8;
      // Starts at the first byte that begins at or after xl: 9 gives byte 2.
      for (int32_t i = (xl + 7) / 8; i <= last_byte && i < (image.width + 7) / 8; i += bit_step) {
        // One bit stands for the whole byte, and a set bit counts as white.
        if (row[i] & 1) ++white;
        else ++black;
      }
      continue;
    }
    for (int32_t x = xl; x <= xr; x += step) {
      if (bits == 24) {
        const uint8_t* p = row + static_cast<size_t>(samples) * x;
        const int32_t b0 = std::min(p[0] / cell, bins - 1), b1 = std::min(p[1] / cell, bins - 1),
                      b2 = std::min(p[2] / cell, bins - 1);
        ++coarse[static_cast<size_t>(b2) * bins * bins + static_cast<size_t>(b1) * bins + b0];
        ++channel[0][p[0]];
        ++channel[1][p[1]];
        ++channel[2][p[2]];
      } else {
        ++coarse[std::min(row[x] / cell, bins - 1)];
        ++channel[0][row[x]];
      }
    }
  }
  if (bits == 1) {
    // A tie, including no samples at all, gives white.
    const uint8_t v = black > white ? 0 : 255;
    colour[0] = colour[1] = colour[2] = v;
    return 0;
  }
  uint8_t estimate[3] = {};
  if (bits == 24) {
    int64_t best = -1;
    for (int32_t r = 0; r < bins; ++r)
      for (int32_t g = 0; g < bins; ++g)
        for (int32_t b = 0; b < bins; ++b) {
          // The darkest cell is left out so that black surroundings cannot win as paper; the gray
          // search starts at 1 for the same reason.
          if (r == 0 && g == 0 && b == 0) continue;
          const uint32_t n = coarse[static_cast<size_t>(r) * bins * bins + static_cast<size_t>(g) * bins + b];
          // Equal counts keep the cell met first. Starting from -1 lets a cell win even when no
          // sample was taken.
          if (n > best) {
            best = n;
            estimate[0] = static_cast<uint8_t>(std::min(cell * b + cell / 2, 255));
            estimate[1] = static_cast<uint8_t>(std::min(cell * g + cell / 2, 255));
            estimate[2] = static_cast<uint8_t>(std::min(cell * r + cell / 2, 255));
          }
        }
  } else {
    int64_t best = -1;
    for (int32_t i = 1; i < bins; ++i)
      if (coarse[i] > best) {
        best = coarse[i];
        estimate[0] = static_cast<uint8_t>(std::min(cell * i + cell / 2, 255));
      }
  }
  const int32_t channels = bits == 24 ? 3 : 1;
  // The window reaches one and a half cells either side of the cell centre: with 16 bins, a centre
  // of 200 looks at 176 to 224. It takes in neighbouring cells in case the peak straddles a
  // boundary.
  const int32_t w = (3 * cell) / 2;
  for (int32_t k = 0; k < channels; ++k) {
    const int32_t lo = std::max(estimate[k] - w, 0), hi = std::min(estimate[k] + w, 255);
    uint64_t total = 0;
    for (int32_t v = lo; v <= hi; ++v) total += channel[k][v];
    uint64_t running = 0;
    int32_t v = lo;
    for (; v <= hi; ++v) {
      running += channel[k][v];
      // The median within the window; an empty window stops at once and yields lo.
      if (running >= total / 2) break;
    }
    estimate[k] = static_cast<uint8_t>(std::min(v, hi));
  }
  // Gray input repeats its single value so that callers can read three bytes for every depth.
  if (channels == 1) estimate[1] = estimate[2] = estimate[0];
  colour[0] = estimate[0];
  colour[1] = estimate[1];
  colour[2] = estimate[2];
  return 0;
}
