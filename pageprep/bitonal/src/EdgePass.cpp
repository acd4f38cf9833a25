// The edge pass and the automatic contrast; see EdgePass.h.
#include "pageprep/EdgePass.h"

#include <algorithm>
#include <cstring>

#include "internal/BitonalDetail.h"
#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/ClarityPass.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/MixedPageStages.h"
#include "pageprep/Smoothing.h"

using pageprep::bitonal::for_each_masked_sample;
using pageprep::bitonal::trunc_to_int;

int32_t edge_limit_from_contrast(int32_t c) {
  c = std::clamp(c, 0, 255);
  if (c <= 20) return (81910 - 3195 * c) / 20;
  if (c <= 128) return (104254 - 350 * c) / 108;
  return (140313 - 550 * c) / 127;
}

int32_t scale_auto_contrast(int32_t t) {
  t = std::clamp(t, 0, 255);
  if (t <= 64) return 255 - (7 * t) / 2;
  if (t <= 128) return 255 - ((t - 64) / 4 + 224);
  return 255 - ((t - 128) / 8 + 240);
}

void sampled_grey_histogram(image_record grey, page_quad quad, const image_record* pictures,
                            const image_record* scanner_background, int32_t step, int32_t histogram[256],
                            uint8_t* brightest) {
  std::fill(histogram, histogram + 256, 0);
  bool sampled = false;
  for_each_masked_sample(grey, quad, pictures, scanner_background, step, [&](int32_t x, int32_t y) {
    ++histogram[grey.rows[y][x]];
    sampled = true;
  });
  if (!sampled) return;
  for (int32_t v = 255; v >= 0; --v)
    if (histogram[v] != 0) {
      *brightest = static_cast<uint8_t>(v);
      return;
    }
}

void compress_bright_levels(image_record* grey, uint8_t level) {
  const int32_t l = level;
  if (l <= 64) return;
  const int32_t a = std::min(l * 244 / 255, l - 1);
  const int32_t b = std::min(l * 220 / 255, a - 1);
  uint8_t table[256];
  for (int32_t v = 0; v < 256; ++v) {
    const int32_t t = v < a ? v * b / a : b + (l - b) * (v - a) / (l - a);
    table[v] = static_cast<uint8_t>(std::min(t, 255));
  }
  for (int32_t y = 0; y < grey->height; ++y) {
    uint8_t* row = grey->rows[y];
    for (int32_t x = 0; x < grey->width; ++x) row[x] = table[row[x]];
  }
}

void local_difference_histogram(image_record grey, page_quad quad, const image_record* pictures,
                                const image_record* scanner_background, int32_t step, int32_t histogram[256]) {
  int32_t signed_counts[511] = {};
  int32_t* s = signed_counts + 255;
  for_each_masked_sample(grey, quad, pictures, scanner_background, step, [&](int32_t x, int32_t y) {
    const int32_t p = grey.rows[y][x];
    const uint8_t* row = grey.rows[y];
    ++s[p - row[x + 1]];
    ++s[p - row[x + 2]];
    ++s[p - row[x + 3]];
    ++s[p - grey.rows[y + 1][x]];
    ++s[p - grey.rows[y + 2][x]];
    ++s[p - grey.rows[y + 3][x]];
  });
  histogram[0] = s[0];
  for (int32_t d = 1; d < 256; ++d) histogram[d] = s[d] + s[-d];
}

int32_t auto_contrast_from_histogram(bitonal_settings settings, const int32_t histogram[256]) {
  hold_level_bounds(&settings.min_allowed_contrast, &settings.max_allowed_contrast);
  double c[256];
  double sum = 0.0;
  for (int32_t v = 0; v < 256; ++v) c[v] = (sum += histogram[v]);
  int32_t raw = 0;
  if (sum > 1.0) {
    for (double& v : c) v /= sum;
    c[255] = 1.0;
    const double* k = settings.contrast_coefficients;
    double acc = k[kContrastCoefficientCount - 1];
    for (int32_t n = 1; n <= 9; ++n) {
      const double x = n / 10.0;
      double q = 0.0;
      if (x <= c[0]) {
        q = x / c[0] - 1.0;
      } else {
        int32_t i = 1;
        while (i < 255 && x > c[i]) ++i;
        q = (i - 1) + (x - c[i - 1]) / (c[i] - c[i - 1]);
      }
      acc += k[n - 1] * q;
    }
    raw = trunc_to_int(acc * settings.background_suppression_coe / 100 + 0.5);
  }
  return std::min(settings.max_allowed_contrast, std::max(raw, settings.min_allowed_contrast));
}

int32_t build_class_image(bitonal_settings settings, orientation_settings orientation, image_record grey,
                          page_quad quad, const image_record* pictures, const image_record* scanner_background,
                          int32_t* contrast, int32_t* edge_limit, image_record* class_image,
                          image_record* rule_output, image_record* threshold_grey) {
  const bool fixed = *contrast >= 0 && *contrast < 256;
  const bool clarity = settings.adv_clarity == 1 && !fixed;
  const int32_t step = std::max(settings.step, 1);

  // An oversaturated page: the brightest level holds far more samples than
  // the five levels below it together.
  if (settings.darken_oversaturated == 1) {
    int32_t h[256];
    int32_t brightest = -1;
    uint8_t level = 0;
    sampled_grey_histogram(grey, quad, pictures, scanner_background, step, h, &level);
    bool sampled = false;
    for (int32_t v = 0; v < 256 && !sampled; ++v) sampled = h[v] != 0;
    if (sampled) brightest = level;
    if (brightest >= 6) {
      int64_t below = 0;
      for (int32_t v = brightest - 5; v < brightest; ++v) below += h[v];
      if (h[brightest] > below * settings.oversaturation_coe / 100) compress_bright_levels(&grey, level);
    }
  }

  if (settings.smooth_image == 1) {
    int32_t r = alloc_image(threshold_grey, 8, 1, grey.width, grey.height, grey.x_dpi, grey.y_dpi, grey.reserved, 0);
    if (r < 0) return r;
    if ((r = smooth_image_3x3(grey, threshold_grey)) < 0) return r;
  } else {
    *threshold_grey = grey;
  }

  if (fixed) {
    *edge_limit = edge_limit_from_contrast(*contrast);
  } else {
    int32_t differences[256];
    local_difference_histogram(*threshold_grey, quad, pictures, scanner_background, step, differences);
    *contrast = auto_contrast_from_histogram(settings, differences);
    *edge_limit = edge_limit_from_contrast(scale_auto_contrast(*contrast));
  }

  int32_t r = alloc_image(class_image, 8, 1, grey.width, grey.height, grey.x_dpi, grey.y_dpi, grey.reserved, 0);
  if (r < 0) return r;
  if ((r = alloc_image(rule_output, 1, 1, grey.width, grey.height, grey.x_dpi, grey.y_dpi, grey.reserved, 0)) < 0)
    return r;
  if ((r = dither_threshold_to_bitonal(*threshold_grey, rule_output, class_image, *edge_limit, 0,
                                       settings.edge_aggressiveness)) < 0)
    return r;
  if (clarity) {
    r = run_clarity_pass(settings, orientation, grey, quad, pictures, scanner_background, rule_output,
                         threshold_grey, class_image, contrast, edge_limit);
    if (r < 0) return r;
  }

  const int32_t h = grey.height;
  for (int32_t y : {0, 1, 2, h - 3, h - 2, h - 1})
    if (y >= 0 && y < h) std::memset(class_image->rows[y], 0, static_cast<size_t>(class_image->bytes_per_row));
  // Edge pixels that the rule made black; a white byte of the rule output
  // holds none.
  for (int32_t y = 3; y < h - 3; ++y) {
    uint8_t* cls = class_image->rows[y];
    const uint8_t* bits = rule_output->rows[y];
    for (int32_t x0 = 0; x0 < grey.width; x0 += 8) {
      const uint8_t byte = bits[x0 >> 3];
      if (byte == 0xFF) continue;
      const int32_t end = std::min(x0 + 8, grey.width);
      for (int32_t x = x0; x < end; ++x)
        if (cls[x] == 0xFF && !((byte >> (7 - (x & 7))) & 1)) cls[x] = 0x80;
    }
  }
  return 0;
}
