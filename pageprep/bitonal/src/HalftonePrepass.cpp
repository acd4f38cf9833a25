// The halftone smoothing pre-pass; see HalftonePrepass.h.
#include "pageprep/HalftonePrepass.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "internal/BitonalDetail.h"
#include "pageprep/BitonalMorphology.h"
#include "pageprep/Components.h"
#include "pageprep/ImageComponents.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/RunLists.h"

using pageprep::bitonal::bit_white;
using pageprep::bitonal::OwnedImage;
using pageprep::bitonal::set_bit_black;

namespace {

// Blurs the parts of a page that carry a fine printed dot texture and leaves the rest of the copy
// as it was. The page is judged in 8 x 8 pixel blocks, and the verdicts go into two 1-bit masks
// with one bit per block, black meaning textured. The strong mask finds the areas and the weak
// mask gives their extent; once both are combined and tidied, the black blocks of the strong mask
// select the pixels that get a 3 x 3 filter.
constexpr int32_t kBlock = 8;
constexpr int32_t kMinRange = 20;  // a block whose levels span no more is flat
constexpr int32_t kMinRise = 12;   // a transition rises by more than this
constexpr int32_t kStrongTransitions = 25;
constexpr int32_t kWeakTransitions = 15;
constexpr int32_t kSmallArea = 3;  // strong areas of at most 3 x 3 blocks add nothing

// The pair must cross the block's mid level upwards, so falling steps do not count. With mid 120,
// 115 to 130 counts (rise 15) but 118 to 125 does not (rise 7).
bool rises(int32_t first, int32_t second, int32_t mid) {
  return first <= mid && second > mid && second - first > kMinRise;
}

}  // namespace

// Both masks start all white, so 1-bit pages and blocks left unexamined at the right and bottom
// edges stay unmarked.
void detect_halftone_blocks(image_record page, image_record* strong, image_record* weak) {
  fill_image(strong, 0xFF);
  fill_image(weak, 0xFF);
  if (page.bits_per_pixel < 2) return;
  const int32_t channels = page.samples_per_pixel == 1 ? 1 : 3;
  const int32_t stride = page.samples_per_pixel;
  for (int32_t by = 0; by < page.height - kBlock; by += kBlock) {
    for (int32_t bx = 0; bx < page.width - kBlock; bx += kBlock) {
      int32_t mid[3] = {};
      bool textured = false;
      for (int32_t k = 0; k < channels; ++k) {
        int32_t mn = 255, mx = 0;
        for (int32_t r = 0; r < kBlock; ++r) {
          const uint8_t* p = page.rows[by + r] + static_cast<size_t>(bx) * stride + k;
          for (int32_t c = 0; c < kBlock; ++c) {
            mn = std::min<int32_t>(mn, p[c * stride]);
            mx = std::max<int32_t>(mx, p[c * stride]);
          }
        }
        mid[k] = (mx + mn) / 2;
        textured = textured || mx - mn > kMinRange;
      }
      // One channel with enough range is sufficient; flat blocks skip the costlier pair count.
      if (!textured) continue;
      auto at = [&](int32_t r, int32_t c, int32_t k) {
        return static_cast<int32_t>(page.rows[by + r][static_cast<size_t>(bx + c) * stride + k]);
      };
      // A pair adds at most one however many channels rise, so the limits apply alike to grey and
      // colour.
      auto pair_counts = [&](int32_t r0, int32_t c0, int32_t r1, int32_t c1) {
        for (int32_t k = 0; k < channels; ++k)
          if (rises(at(r0, c0, k), at(r1, c1, k), mid[k])) return true;
        return false;
      };
      // Right and down neighbours inside a block make 2 x 8 x 7 = 112 pairs. A strong block is
      // also a weak one, because 25 is above 15, so each strong area has a weak area under it.
      int32_t n = 0;
      for (int32_t r = 0; r < kBlock; ++r)
        for (int32_t c = 0; c + 1 < kBlock; ++c) n += pair_counts(r, c, r, c + 1);
      for (int32_t c = 0; c < kBlock; ++c)
        for (int32_t r = 0; r + 1 < kBlock; ++r) n += pair_counts(r, c, r + 1, c);
      const int32_t mx = bx / kBlock, my = by / kBlock;
      if (n >= kStrongTransitions) set_bit_black(strong->rows[my], mx);
      if (n >= kWeakTransitions) set_bit_black(weak->rows[my], mx);
    }
  }
}

int32_t refine_halftone_mask(image_record* strong, image_record weak) {
  ImageComponents strong_parts, weak_parts;
  int32_t r = strong_parts.build(*strong, true, 1);
  if (r < 0) return r;
  // The strong components must be gathered before this fill, which wipes the mask so that it can
  // be rebuilt from whole weak areas.
  fill_image(strong, 0xFF);
  if ((r = weak_parts.build(weak, true, 1)) < 0) return r;

  // A weak area joins the mask when it shares a pixel with a large strong
  // area (a weak run on the row of a strong run, the x ranges overlapping):
  // looked up through a map of the weak labels.
  const int32_t w = weak.width, h = weak.height;
  std::vector<int32_t> label(static_cast<size_t>(w) * h, -1);
  for (int32_t i = 0; i < weak_parts.count(); ++i) {
    const component_record& c = weak_parts[i];
    for (int32_t k = 0; k < c.run_count; ++k)
      for (int32_t x = c.runs[k].first_x; x <= c.runs[k].last_x; ++x)
        label[static_cast<size_t>(c.runs[k].row) * w + x] = i;
  }
  std::vector<uint8_t> painted(static_cast<size_t>(std::max(weak_parts.count(), 1)), 0);
  for (int32_t i = 0; i < strong_parts.count(); ++i) {
    const component_record& s = strong_parts[i];
    if (s.max_x - s.min_x + 1 <= kSmallArea && s.max_y - s.min_y + 1 <= kSmallArea) continue;
    for (int32_t k = 0; k < s.run_count; ++k) {
      const bitonal_run& run = s.runs[k];
      if (run.row >= h) continue;
      for (int32_t x = run.first_x; x <= run.last_x && x < w; ++x) {
        const int32_t j = label[static_cast<size_t>(run.row) * w + x];
        // A weak area may meet many strong pixels; the flag has it painted only once.
        if (j < 0 || painted[j]) continue;
        painted[j] = 1;
        if ((r = clear_component_bits(weak_parts[j], strong, 0, 0)) < 0) return r;
      }
    }
  }

  // Two dilations and one erosion bridge narrow gaps and leave the areas slightly larger than they
  // were.
  if ((r = dilate_black_3x3(strong, nullptr)) < 0) return r;
  if ((r = dilate_black_3x3(strong, nullptr)) < 0) return r;
  if ((r = erode_black_3x3(strong, nullptr)) < 0) return r;

  // About half an inch of blocks: small areas go, small holes close.
  const int32_t small = strong->x_dpi / 2;
  {
    ImageComponents areas;
    if ((r = areas.build(*strong, true, 1)) < 0) return r;
    for (int32_t i = 0; i < areas.count(); ++i) {
      const component_record& c = areas[i];
      // Both sides must be short, so a long thin area stays. The mask has an eighth of the page
      // resolution: 300 dpi becomes 37, and small is 18 blocks, or 144 page pixels.
      if (c.max_x - c.min_x + 1 < small && c.max_y - c.min_y + 1 < small)
        if ((r = set_component_bits(c, strong, 0, 0)) < 0) return r;
    }
  }
  // Gathered after the small areas are gone, so the white they leave belongs to its surroundings.
  ImageComponents holes;
  if ((r = holes.build(*strong, false, 1)) < 0) return r;
  for (int32_t i = 0; i < holes.count(); ++i) {
    const component_record& c = holes[i];
    if (c.max_x - c.min_x + 1 < small && c.max_y - c.min_y + 1 < small)
      if ((r = clear_component_bits(c, strong, 0, 0)) < 0) return r;
  }
  return 0;
}

int32_t smooth_halftone_areas(image_record page, image_record* copy) {
  // Rounded up so that a partial last block has a mask bit: width 1001 gives 126.
  const int32_t mw = (page.width + kBlock - 1) / kBlock;
  const int32_t mh = (page.height + kBlock - 1) / kBlock;
  OwnedImage strong, weak;
  int32_t r = alloc_image(strong.get(), 1, 1, mw, mh, page.x_dpi / kBlock, page.y_dpi / kBlock, page.reserved, 0);
  if (r < 0) return r;
  if ((r = alloc_image(weak.get(), 1, 1, mw, mh, page.x_dpi / kBlock, page.y_dpi / kBlock, page.reserved, 0)) < 0)
    return r;
  detect_halftone_blocks(page, strong.get(), weak.get());
  refine_halftone_mask(strong.get(), *weak);

  const int32_t stride = page.samples_per_pixel;
  const int32_t channels = stride == 1 ? 1 : 3;
  // The outermost pixels lack a full 3 x 3 neighbourhood and are not written. Reading from page
  // and writing to copy keeps filtered values out of later sums.
  for (int32_t y = 1; y + 1 < page.height; ++y) {
    const uint8_t* mask_row = strong->rows[y / kBlock];
    const uint8_t* up = page.rows[y - 1];
    const uint8_t* mid = page.rows[y];
    const uint8_t* down = page.rows[y + 1];
    uint8_t* out = copy->rows[y];
    for (int32_t x = 1; x + 1 < page.width; ++x) {
      if (bit_white(mask_row, x / kBlock)) {
        // Skip to the next block.
        x = (x / kBlock + 1) * kBlock - 1;
        // The loop increment now enters the next block: x = 17 was moved to 23 and continues at
        // 24.
        continue;
      }
      for (int32_t k = 0; k < channels; ++k) {
        const size_t l = static_cast<size_t>(x - 1) * stride + k, c = l + stride, rr = c + stride;
        // The weights add up to 16, so the sum is at most 4080 and the quotient fits a byte.
        const int32_t sum = 4 * mid[c] + 2 * (mid[l] + mid[rr] + up[c] + down[c]) + up[l] + up[rr] + down[l] + down[rr];
        out[c] = static_cast<uint8_t>(sum / 16);
      }
    }
  }
  return 0;
}
