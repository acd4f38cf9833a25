// The clarity pass of the edge rule; see ClarityPass.h.
#include "pageprep/ClarityPass.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "internal/BitonalDetail.h"
#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/EdgePass.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/MixedPageStages.h"
#include "pageprep/NoiseDots.h"
#include "pageprep/TextMask.h"

using pageprep::bitonal::OwnedImage;
using pageprep::bitonal::trunc_to_int;

// Raises the automatic contrast when the thresholded page shows specks, then thresholds again.
// run_clarity_pass whitens everything but page content in a copy of the rule output, has
// assess_specks judge it, and samples how much brighter the surroundings of text and speck pixels
// are than the pixels themselves. Both histograms, as cumulative percentages, go to
// refine_contrast_for_specks, which weighs text loss against speck removal. A set bit is white in
// the 1-bit images here.
void whiten_outside_quad(image_record* image, page_quad quad) {
  const int32_t width = image->width;
  const int32_t bytes = image->bytes_per_row;
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* row = image->rows[y];
    int32_t xl = 0, xr = 0;
    quad_row_span(y, quad, &xl, &xr);
    if (xl > width || xr < 0) {
      std::fill(row, row + bytes, uint8_t{0xFF});
      continue;
    }
    xl = std::clamp(xl, 0, width - 1);
    xr = std::clamp(xr, 0, width - 1);
    // The byte holding xl goes white too, as does the one before the byte holding xr: xl = 20 and
    // xr = 100 keep only bytes 3 to 10, the span mask_brightening_histogram samples.
    std::fill(row, row + std::min(xl / 8 + 1, bytes), uint8_t{0xFF});
    const int32_t from = std::max(xr / 8 - 1, 0);
    if (from < bytes) std::fill(row + from, row + bytes, uint8_t{0xFF});
  }
}

// Replaces counts in place by the percentage of samples at or below each level, rounded down: 1,
// 2, 1 at levels 0 to 2 become 25, 75, 100. Entry 255 is then 100, or still 0 when nothing was
// counted, which run_clarity_pass tests.
void cumulative_percent_histogram(int32_t h[256]) {
  int64_t cum[256];
  int64_t sum = 0;
  for (int32_t v = 0; v < 256; ++v) cum[v] = (sum += h[v]);
  if (sum <= 0) return;
  for (int32_t v = 0; v < 256; ++v) h[v] = static_cast<int32_t>(cum[v] * 100 / sum);
}

void mask_brightening_histogram(image_record grey, image_record mask, page_quad quad, int32_t step,
                                int32_t histogram[256]) {
  std::fill(histogram, histogram + 256, 0);
  step = std::max(step, 1);
  const int32_t width = std::min(grey.width, mask.width);
  const int32_t height = std::min(grey.height, mask.height);
  if (grey.rows == nullptr || mask.rows == nullptr || grey.bits_per_pixel != 8 || mask.bits_per_pixel != 1 ||
      width <= 0)
    return;
  const int32_t y_first = trunc_to_int(std::fmax(0.0, std::fmin(quad.tl.y, quad.tr.y)));
  const int32_t y_end = trunc_to_int(std::fmin(static_cast<double>(height), std::fmax(quad.bl.y, quad.br.y)));
  // Three rows stay free at both ends, so the 7 x 7 window below never leaves the image.
  for (int64_t y = int64_t{y_first} + 3; y < int64_t{y_end} - 3; y += step) {
    int32_t xl = 0, xr = 0;
    quad_row_span(static_cast<int32_t>(y), quad, &xl, &xr);
    if (xl > width || xr < 0) continue;
    xl = std::clamp(xl, 0, width - 1);
    xr = std::clamp(xr, 0, width - 1);
    const uint8_t* m = mask.rows[y];
    // The byte limits keep x - 3 and x + 3 inside the row without a test per pixel. The step
    // counts bytes here: 2 takes eight pixels and skips the next eight.
    for (int64_t b = xl / 8 + 1; b < xr / 8 - 1; b += step) {
      if (m[b] == 0xFF) continue;
      for (int32_t k = 0; k < 8; ++k) {
        if (m[b] & (0x80 >> k)) continue;
        const int32_t x = static_cast<int32_t>(8 * b + k);
        const int32_t p = grey.rows[y][x];
        // The window includes the pixel itself, so best lies in 0 to 255 and is a valid index.
        int32_t best = 0;
        for (int64_t yy = y - 3; yy <= y + 3; ++yy) {
          const uint8_t* g = grey.rows[yy];
          for (int32_t xx = x - 3; xx <= x + 3; ++xx) best = std::max(best, g[xx] - p);
        }
        ++histogram[best];
      }
    }
  }
  cumulative_percent_histogram(histogram);
}

// Climbs from the first contrast t0 to k, the last level where the text percentage has grown by at
// most allowed_loss, then walks back down while the speck percentage holds. With text[t0] = 4 and
// a loss of 10, k is the last level with text at 14 or less. The result is never below t0.
int32_t refine_contrast_for_specks(const int32_t text[256], const int32_t specks[256], int32_t allowed_loss,
                                   int32_t contrast) {
  const int32_t t0 = std::clamp(contrast, 0, 255);
  const int64_t l = allowed_loss;
  int32_t k = t0;
  if (t0 < 255) {
    for (int32_t v = t0 + 1; v < 256 && text[v] <= text[t0] + l; ++v) k = v;
  } else {
    k = 255;
  }
  // When fewer than 99 percent of the speck samples lie at or below k, the walk stops at once and
  // the result is k + 1, or 255 at the top.
  const int32_t reference = std::max(99, specks[k]);
  int32_t j = k;
  while (j >= t0) {
    if (specks[j] < reference) break;
    if (text[j] > 0 && text[j] < text[t0] + l / 2) break;
    --j;
  }
  return j == 255 ? 255 : j + 1;
}

int32_t run_clarity_pass(bitonal_settings settings, orientation_settings orientation, image_record grey,
                         page_quad quad, const image_record* pictures, const image_record* scanner_background,
                         image_record* rule_output, image_record* threshold_grey, image_record* class_image,
                         int32_t* contrast, int32_t* edge_limit) {
  const int32_t dpi = grey.x_dpi;
  const int32_t smallest = dpi < 150   ? settings.min_comp_dim_100
                           : dpi < 250 ? settings.min_comp_dim_200
                           : dpi < 350 ? settings.min_comp_dim_300
                                       : settings.min_comp_dim_400;
  OwnedImage copy;
  // The whitening below works on a clone, because rule_output must stay intact if the pass ends
  // early.
  int32_t r = clone_image(*rule_output, copy.get());
  if (r != 0) return r;
  whiten_outside_quad(copy.get(), quad);
  if (pageprep::bitonal::has_rows(scanner_background)) {
    const int32_t rows = std::min(copy->height, scanner_background->height);
    const int32_t bytes = std::min(copy->bytes_per_row, scanner_background->bytes_per_row);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t i = 0; i < bytes; ++i) copy->rows[y][i] |= scanner_background->rows[y][i];
  }
  int64_t picture_pixels = 0;
  if (pageprep::bitonal::has_rows(pictures)) {
    const int32_t rows = std::min(copy->height, pictures->height);
    const int32_t bytes = std::min(copy->bytes_per_row, pictures->bytes_per_row);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t i = 0; i < bytes; ++i) {
        const uint8_t m = pictures->rows[y][i];
        copy->rows[y][i] |= static_cast<uint8_t>(~m);
        picture_pixels += 8 - std::popcount(static_cast<unsigned>(m));
      }
  }
  // Dividing by the height first gives picture pixels per row: 600000 on a page 800 wide and 1000
  // high are 600 per row, or 75 percent.
  const int32_t percentage =
      copy->height > 0 && copy->width > 0 ? static_cast<int32_t>(picture_pixels / copy->height * 100 / copy->width) : 0;

  OwnedImage specks;
  int32_t small_score = 0, large_score = 0, dm_score = 0, kind = 0;
  if ((r = assess_specks(settings, *copy, percentage, specks.get(), &small_score, &large_score, &dm_score, &kind)) < 0)
    return r;
  if (kind == kNoSpeckProblem || kind == kLargeSpecksDotMatrix) return kPpOk;

  int32_t text[256], noise[256];
  {
    OwnedImage text_mask;
    if ((r = alloc_image(text_mask.get(), 1, 1, grey.width, grey.height, grey.x_dpi, grey.y_dpi, grey.reserved, 0)) <
        0)
      return r;
    fill_image(text_mask.get(), 0xFF);
    if ((r = measure_text_mask(*copy, settings, orientation, smallest, text_mask.get())) < 0) return r;
    mask_brightening_histogram(*threshold_grey, *text_mask, quad, settings.step, text);
    mask_brightening_histogram(*threshold_grey, *specks, quad, settings.step, noise);
  }
  // No text pixel sampled: nothing tells how much text a higher contrast
  // would cost, so the first contrast stands.
  if (text[255] == 0) return kPpOk;

  // Only here do the caller's contrast and edge limit change; the threshold run below then
  // rewrites rule_output and class_image to match them.
  const int32_t refined = refine_contrast_for_specks(text, noise, settings.allowed_text_loss_perc,
                                                     std::clamp(*contrast, 0, 255));
  *contrast = std::clamp(std::min(refined, settings.max_allowed_contrast), 0, 255);
  *edge_limit = edge_limit_from_contrast(scale_auto_contrast(*contrast));
  free_image_record(copy.get());
  r = dither_threshold_to_bitonal(*threshold_grey, rule_output, class_image, *edge_limit, 0,
                                  settings.edge_aggressiveness);
  return r < 0 ? r : kPpOk;
}
