// The edge pass and the automatic contrast; see EdgePass.h.
#include "pageprep/EdgePass.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "internal/BitonalDetail.h"
#include "internal/FastThreshold.h"
#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/ClarityPass.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/MixedPageStages.h"
#include "pageprep/Smoothing.h"

using pageprep::bitonal::for_each_masked_sample;
using pageprep::bitonal::trunc_to_int;

namespace {

// Turns a grey page into a black-and-white image and a class image that tells edge pixels apart.
// build_class_image may first spread the bright levels of an oversaturated page and smooth it,
// then takes the caller's contrast or derives one from differences between neighbouring pixels.
// The contrast becomes an edge limit for the threshold rule, and the clarity pass may raise an
// automatic contrast and repeat the rule. Marking the black edge pixels comes last, since it needs
// the final rule output.
static_assert(std::endian::native == std::endian::little, "class bytes are read as little-endian words");

// For a 1-bit byte (leftmost pixel in the highest bit, set for white):
// a word whose byte k is 1 where pixel k is black.
constexpr std::array<uint64_t, 256> kBlackBytes = [] {
  std::array<uint64_t, 256> t{};
  for (int32_t b = 0; b < 256; ++b)
    for (int32_t k = 0; k < 8; ++k)
      if (!((b >> (7 - k)) & 1)) t[b] |= uint64_t{1} << (8 * k);
  return t;
}();

// Byte k of the result is 1 where byte k of the word is 0xFF.
inline uint64_t edge_white_bytes(uint64_t t) {
  // The three folds AND all eight bits of a byte into its bit 0. Bits shifted in from the next
  // byte reach only higher positions, which the final mask drops.
  t &= t >> 4;
  t &= t >> 2;
  t &= t >> 1;
  return t & 0x0101010101010101ull;
}

}  // namespace

// Falls in three straight pieces that nearly meet: 0 gives 4095, 20 gives 900, 21 gives 897, 128
// gives 550, 129 gives 546 and 255 gives 0.
int32_t edge_limit_from_contrast(int32_t c) {
  c = std::clamp(c, 0, 255);
  if (c <= 20) return (81910 - 3195 * c) / 20;
  if (c <= 128) return (104254 - 350 * c) / 108;
  return (140313 - 550 * c) / 127;
}

// Reverses the scale, steeply at first: 0 gives 255, 64 gives 31, 128 gives 15 and 255 gives 0. A
// higher automatic contrast therefore ends in a higher edge limit.
int32_t scale_auto_contrast(int32_t t) {
  t = std::clamp(t, 0, 255);
  if (t <= 64) return 255 - (7 * t) / 2;
  if (t <= 128) return 255 - ((t - 64) / 4 + 224);
  return 255 - ((t - 128) / 8 + 240);
}

void sampled_grey_histogram(image_record grey, page_quad quad, const image_record* pictures,
                            const image_record* scanner_background, int32_t step, int32_t histogram[256],
                            uint8_t* brightest) {
  // Four sets of counters taken in turn, so that runs of samples of the
  // same level (paper) do not wait on each other.
  int32_t counts[4][256] = {};
  uint32_t taken = 0;
  int32_t row_y = -1;
  const uint8_t* row = nullptr;
  for_each_masked_sample(grey, quad, pictures, scanner_background, step, [&](int32_t x, int32_t y) {
    if (y != row_y) row = grey.rows[row_y = y];
    ++counts[taken++ & 3][row[x]];
  });
  for (int32_t v = 0; v < 256; ++v) histogram[v] = counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
  // Without samples *brightest keeps the caller's value, so build_class_image looks for a nonzero
  // count before it uses the level.
  if (taken == 0) return;
  for (int32_t v = 255; v >= 0; --v)
    if (histogram[v] != 0) {
      *brightest = static_cast<uint8_t>(v);
      return;
    }
}

// Darkens levels below a and stretches a to l over the wider range b to l, so near-white detail
// gains contrast while l itself stays put. For l = 255, a is 244 and b is 220: level 122 becomes
// 110, 244 becomes 220 and 255 stays 255.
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
  // One set of counters per neighbour, so that the six counts of a sample
  // (mostly of the same small difference) do not wait on each other.
  int32_t signed_counts[6][511] = {};
  // The pointers stand at the middle of their rows, so differences from -255 to 255 index them
  // directly.
  int32_t* s0 = signed_counts[0] + 255;
  int32_t* s1 = signed_counts[1] + 255;
  int32_t* s2 = signed_counts[2] + 255;
  int32_t* s3 = signed_counts[3] + 255;
  int32_t* s4 = signed_counts[4] + 255;
  int32_t* s5 = signed_counts[5] + 255;
  int32_t row_y = -1;
  const uint8_t *row = nullptr, *below1 = nullptr, *below2 = nullptr, *below3 = nullptr;
  for_each_masked_sample(grey, quad, pictures, scanner_background, step, [&](int32_t x, int32_t y) {
    if (y != row_y) {
      row_y = y;
      row = grey.rows[y];
      // Samples must lie at least three rows above the bottom and three columns from the right
      // edge, as the neighbours are read without a bounds test.
      below1 = grey.rows[y + 1];
      below2 = grey.rows[y + 2];
      below3 = grey.rows[y + 3];
    }
    const int32_t p = row[x];
    ++s0[p - row[x + 1]];
    ++s1[p - row[x + 2]];
    ++s2[p - row[x + 3]];
    ++s3[p - below1[x]];
    ++s4[p - below2[x]];
    ++s5[p - below3[x]];
  });
  auto count = [&](int32_t d) {
    int32_t n = 0;
    for (const auto& counts : signed_counts) n += counts[255 + d];
    return n;
  };
  histogram[0] = count(0);
  // Both signs are added together, so +5 and -5 count alike; 0 is taken separately above, or it
  // would count twice.
  for (int32_t d = 1; d < 256; ++d) histogram[d] = count(d) + count(-d);
}

// Finds the nine deciles of the difference histogram, weighs them with the coefficients, adds the
// constant and scales the sum by a percentage. With one sample or none the raw value stays 0 and
// the lower bound applies.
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
        // A decile inside the count of level 0 falls between -1 and 0: with c[0] = 0.25, x = 0.1
        // gives -0.6.
        q = x / c[0] - 1.0;
      } else {
        int32_t i = 1;
        while (i < 255 && x > c[i]) ++i;
        // Interpolates between levels: c[3] = 0.4 and c[4] = 0.6 put x = 0.5 at 3.5. The divisor
        // is positive because x lies above c[i - 1] and not above c[i].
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
  // A contrast outside 0 to 255 asks for the automatic one; a given contrast also rules out the
  // clarity pass.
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
      // The coefficient is a percentage: at 300, with 1000 samples in the five levels below, the
      // brightest level needs more than 3000.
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

  // A given contrast skips scale_auto_contrast, so the same number means different limits: 64
  // gives 757 when given and 864 when automatic.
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
  // Without the clarity pass, which reads the activity bytes, the AVX2 form
  // writes the classes as it goes, in place of the marking below.
  if (!clarity) {
    r = pageprep::bitonal::threshold_to_classes(*threshold_grey, rule_output, class_image, *edge_limit,
                                                settings.edge_aggressiveness);
    // Zero means the classes are finished and a negative value is an error; a positive one goes on
    // to the general form and the marking loop.
    if (r <= 0) return r;
  }
  if ((r = pageprep::bitonal::threshold_to_bitonal(*threshold_grey, rule_output, class_image, *edge_limit, 0,
                                                    settings.edge_aggressiveness)) < 0)
    return r;
  if (clarity) {
    r = run_clarity_pass(settings, orientation, grey, quad, pictures, scanner_background, rule_output,
                         threshold_grey, class_image, contrast, edge_limit);
    if (r < 0) return r;
  }

  const int32_t h = grey.height;
  // The marking loop leaves out these rows, so their classes are cleared. On pages under six rows
  // the list repeats or leaves the image, hence the range test.
  for (int32_t y : {0, 1, 2, h - 3, h - 2, h - 1})
    if (y >= 0 && y < h) std::memset(class_image->rows[y], 0, static_cast<size_t>(class_image->bytes_per_row));
  // Edge pixels that the rule made black; a white byte of the rule output
  // holds none. Whole groups of 8 are done as one 64-bit word.
  const int32_t whole = grey.width / 8;
  for (int32_t y = 3; y < h - 3; ++y) {
    uint8_t* cls = class_image->rows[y];
    const uint8_t* bits = rule_output->rows[y];
    for (int32_t i = 0; i < whole; ++i) {
      const uint8_t byte = bits[i];
      if (byte == 0xFF) continue;
      uint64_t word = 0;
      std::memcpy(&word, cls + 8 * i, sizeof word);
      // Each byte of turn is 0 or 1, so the multiplication below cannot carry into a neighbouring
      // pixel.
      const uint64_t turn = edge_white_bytes(word) & kBlackBytes[byte];
      word ^= turn * 0x7F;  // 0xFF ^ 0x7F = 0x80
      std::memcpy(cls + 8 * i, &word, sizeof word);
    }
    // The last width % 8 pixels share one byte: a width of 2550 leaves six after 318 whole groups.
    // When none are left, 0xFF stands in and bits[whole] is not read.
    const uint8_t byte = grey.width % 8 ? bits[whole] : 0xFF;
    for (int32_t x = 8 * whole; x < grey.width; ++x)
      if (cls[x] == 0xFF && !((byte >> (7 - (x & 7))) & 1)) cls[x] = 0x80;
  }
  return 0;
}
