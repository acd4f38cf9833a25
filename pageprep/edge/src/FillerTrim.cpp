// Filler trimming; see FillerTrim.h.
#include "pageprep/FillerTrim.h"

#include <algorithm>
#include <cstdlib>

#include "pageprep/CropFallback.h"

namespace {

// Cuts filler from the bottom and right of an image by lowering its height and width, then
// measures the band on the left and top and raises the offsets to cover it. The pixel memory and
// row pointers stay as they are. The first cuts compare lines with a corner pixel; the optional
// cutoff cuts look for runs of pixels that are not bright, then not dark. Every cut reads the size
// left by the one before, so their order affects the result.
struct Pixels {
  const image_record& image;
  int32_t spp;
  const uint8_t* at(int32_t x, int32_t y) const { return image.rows[y] + static_cast<int64_t>(x) * spp; }
};

// Scans lines from the last to the first; the first line that is not
// filler gives the new length (1 when all are filler).
template <typename IsFiller>
int32_t keep_until_content(int32_t length, IsFiller is_filler) {
  for (int32_t i = length - 1; i >= 0; --i) {
    if (!is_filler(i)) return i + 1;
  }
  return 1;
}

// True when a line of `length` pixels holds `need` adjacent pixels for
// which `hit` holds, probed every `stride` pixels from `start`.
template <typename Hit>
bool holds_run(int32_t length, int32_t start, int32_t stride, int32_t need, Hit hit) {
  int32_t p = start;
  // The callers pass `need` equal to `stride`, so between probes no full run can hide: probing 2,
  // 5, 8 meets the run 3 to 5 at 5.
  while (p < length - stride) {
    if (!hit(p)) {
      p += stride;
      continue;
    }
    int32_t count = 1;
    // A probe can land in the middle of a run, so the hits behind it are counted before those
    // ahead.
    for (int32_t k = 1; k < need && p - k >= 0 && hit(p - k); ++k) ++count;
    if (count >= need) return true;
    int32_t q = p + 1;
    for (; q < length && hit(q); ++q) {
      if (++count >= need) return true;
    }
    p = q + stride;
  }
  return false;
}

}  // namespace

void trim_filler(image_record* image, page_detect_settings* s) {
  // Pixels are addressed as whole bytes below, which rules out 1-bit images.
  if (image->rows == nullptr || image->width <= 0 || image->height <= 0 || image->bits_per_pixel < 8) return;
  const bool colour = image->bits_per_pixel > 8;
  // At least three bytes a pixel for colour, because the cutoff tests read p[0] to p[2].
  const Pixels px{*image, colour ? std::max(3, image->samples_per_pixel) : 1};
  const int32_t tolerance = s->filler_variability;
  if (s->correct_height == 1) {
    // The reference is read before the cut, and just its first channel counts, even in colour.
    const int32_t reference = px.at(0, image->height - 1)[0];
    image->height = keep_until_content(image->height, [&](int32_t y) {
      for (int32_t x = 0; x < image->width; ++x) {
        if (std::abs(px.at(x, y)[0] - reference) > tolerance) return false;
      }
      return true;
    });
  }
  if (s->correct_width == 1) {
    const int32_t reference = px.at(image->width - 1, 0)[0];
    image->width = keep_until_content(image->width, [&](int32_t x) {
      for (int32_t y = 0; y < image->height; ++y) {
        if (std::abs(px.at(x, y)[0] - reference) > tolerance) return false;
      }
      return true;
    });
  }
  if (s->do_cutoffs == 1) {
    auto not_bright = [&](const uint8_t* p) {
      return colour ? p[0] <= s->color_bright_blue_cutoff || p[1] <= s->color_bright_green_cutoff ||
                          p[2] <= s->color_bright_red_cutoff
                    : p[0] <= s->gray_bright_cutoff;
    };
    auto not_dark = [&](const uint8_t* p) { return colour ? p[1] >= s->color_dark_green_cutoff : p[0] >= s->gray_dark_cutoff; };
    if (s->correct_height == 1) {
      image->height = keep_until_content(image->height, [&](int32_t y) {
        return !holds_run(image->width, 2, 3, 3, [&](int32_t x) { return not_bright(px.at(x, y)); });
      });
    }
    if (s->correct_width == 1) {
      image->width = keep_until_content(image->width, [&](int32_t x) {
        return !holds_run(image->height, 2, 3, 3, [&](int32_t y) { return not_bright(px.at(x, y)); });
      });
    }
    if (s->correct_height == 1) {
      image->height = keep_until_content(image->height, [&](int32_t y) {
        return !holds_run(image->width, 4, 5, 5, [&](int32_t x) { return not_dark(px.at(x, y)); });
      });
    }
    if (s->correct_width == 1) {
      image->width = keep_until_content(image->width, [&](int32_t x) {
        return !holds_run(image->height, 4, 5, 5, [&](int32_t y) { return not_dark(px.at(x, y)); });
      });
    }
  }
  measure_filler_band(*image, tolerance, &s->band_left, &s->band_top);
  // Taking the larger value means a configured offset is never reduced.
  s->offsets.left = std::max(s->offsets.left, s->band_left);
  s->offsets.top = std::max(s->offsets.top, s->band_top);
}
