// The punch-hole fill module: the dominant colours of the ring around each
// hole, and the plain fill (a disc for a round hole, a rectangle kept inside
// the page outline for a column hole) or the blended fill of HoleBlend.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/Fills.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/PunchHoles.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"
#include "pageprep/Timing.h"
#include "pageprep/page_detect_results.h"

namespace {

// Sampling maps a byte to value / 8 + 2, so data sits in levels 2 to 33. The spare levels let the
// smoothing add into the neighbours at -1 and +1 without bounds tests.
constexpr int32_t kLevels = 36;  // 32 levels and two empty ones on each side

// Flattens three level indices with a outermost, for example cell(2, 3, 4) = (2 * 36 + 3) * 36 + 4
// = 2704. The peak search undoes this with divisions by kLevels, so the two must change together.
size_t cell(int32_t a, int32_t b, int32_t c) { return (static_cast<size_t>(a) * kLevels + b) * kLevels + c; }

// Finds the wanted most frequent colours by summing each cell over its 3 x 3 x 3 neighbourhood,
// taking the largest sum, and clearing the area around it before the next round. The counts
// therefore never increase from one colour to the next, which fill_holes relies on. smoothed is
// scratch space and is overwritten. Once nothing is left, the remaining entries come out as black
// with count 0.
void find_color_peaks(int32_t wanted, const uint32_t* histogram, uint32_t* smoothed, uint8_t (*colours)[3],
                      int32_t* counts) {
  std::memset(smoothed, 0, sizeof(uint32_t) * kLevels * kLevels * kLevels);
  for (int32_t a = 1; a < kLevels - 1; ++a)
    for (int32_t b = 1; b < kLevels - 1; ++b)
      for (int32_t c = 1; c < kLevels - 1; ++c) {
        const uint32_t v = histogram[cell(a, b, c)];
        if (v == 0) continue;
        for (int32_t i = -1; i <= 1; ++i)
          for (int32_t j = -1; j <= 1; ++j)
            for (int32_t k = -1; k <= 1; ++k) smoothed[cell(a + i, b + j, c + k)] += v;
      }
  for (int32_t w = 0; w < wanted; ++w) {
    // The strict comparison keeps the lowest index on a tie, and index 0 when every sum is zero.
    size_t best = 0;
    for (size_t i = 1; i < static_cast<size_t>(kLevels) * kLevels * kLevels; ++i)
      if (smoothed[i] > smoothed[best]) best = i;
    const int32_t pa = static_cast<int32_t>(best / (kLevels * kLevels)), pb = static_cast<int32_t>(best / kLevels % kLevels),
                  pc = static_cast<int32_t>(best % kLevels);
    int32_t ba = pa, bb = pb, bc = pc;
    uint32_t raw = 0;
    // Makes the first cell inside the cube the starting candidate even if its raw count is 0, so
    // ba, bb and bc always name a valid cell.
    bool first = true;
    for (int32_t i = -1; i <= 1; ++i)
      for (int32_t j = -1; j <= 1; ++j)
        for (int32_t k = -1; k <= 1; ++k) {
          const int32_t a = pa + i, b = pb + j, c = pc + k;
          if (a < 0 || b < 0 || c < 0 || a >= kLevels || b >= kLevels || c >= kLevels) continue;
          // The smoothed peak only locates the cluster. The colour itself comes from the fullest
          // raw cell next to it, so a sum built from neighbours alone does not name a colour that
          // hardly occurs.
          if (first || histogram[cell(a, b, c)] > raw) raw = histogram[cell(a, b, c)], ba = a, bb = b, bc = c, first = false;
        }
    // Turns a level back into the middle of its 8 values: byte 200 was stored at level 27 and
    // returns as (27 - 2) * 8 + 4 = 204. The clamp covers the padding levels, where level 0 would
    // give -12.
    auto level = [](int32_t idx) { return static_cast<uint8_t>(std::clamp((idx - 2) * 8 + 4, 0, 255)); };
    // The outermost index is byte 2 of the pixel.
    colours[w][2] = level(ba), colours[w][1] = level(bb), colours[w][0] = level(bc);
    // Capped so that the conversion to a signed count cannot turn negative.
    counts[w] = static_cast<int32_t>(std::min<uint32_t>(smoothed[best], 0x7fffffff));
    // Clears two levels to each side of the smoothed peak, so that the next round finds a distinct
    // colour and not the flank of this one. The raw histogram stays untouched.
    for (int32_t i = -2; i <= 2; ++i)
      for (int32_t j = -2; j <= 2; ++j)
        for (int32_t k = -2; k <= 2; ++k) {
          const int32_t a = pa + i, b = pb + j, c = pc + k;
          if (a >= 0 && b >= 0 && c >= 0 && a < kLevels && b < kLevels && c < kLevels) smoothed[cell(a, b, c)] = 0;
        }
  }
}

// The one-channel counterpart of find_color_peaks: a three-level sum, the fullest raw level beside
// the peak, then a cleared band of five levels. The value is written to all three bytes so that
// callers can treat grey and colour results alike.
void find_gray_peaks(int32_t wanted, const uint32_t* histogram, uint8_t (*colours)[3], int32_t* counts) {
  uint32_t smoothed[kLevels] = {};
  for (int32_t a = 1; a < kLevels - 1; ++a)
    for (int32_t i = -1; i <= 1; ++i) smoothed[a + i] += histogram[a];
  for (int32_t w = 0; w < wanted; ++w) {
    int32_t best = 0;
    for (int32_t i = 1; i < kLevels; ++i)
      if (smoothed[i] > smoothed[best]) best = i;
    // The search window is cut at the ends of the array, because an exhausted histogram gives best
    // = 0. On a tie the lower level is kept.
    int32_t raw_best = std::max(best - 1, 0);
    for (int32_t i = raw_best + 1; i <= std::min(best + 1, kLevels - 1); ++i)
      if (histogram[i] > histogram[raw_best]) raw_best = i;
    const uint8_t v = static_cast<uint8_t>(std::clamp((raw_best - 2) * 8 + 4, 0, 255));
    colours[w][0] = colours[w][1] = colours[w][2] = v;
    counts[w] = static_cast<int32_t>(std::min<uint32_t>(smoothed[best], 0x7fffffff));
    for (int32_t i = std::max(best - 2, 0); i <= std::min(best + 2, kLevels - 1); ++i) smoothed[i] = 0;
  }
}

// Paints the rectangle, both ends included, one bit at a time so that the other pixels of a shared
// byte keep their value. A set bit is white.
void fill_rect_in_page_bitonal(image_record* image, const page_quad& quad, int32_t left, int32_t top, int32_t right,
                               int32_t bottom, bool white) {
  const int32_t W = image->width;
  left = std::max(left, 0), top = std::max(top, 0), right = std::min(right, W - 1), bottom = std::min(bottom, image->height - 1);
  for (int32_t y = top; y <= bottom; ++y) {
    int32_t xl, xr;
    quad_row_span(y, quad, &xl, &xr);
    // Leaves out rows for which the outline reports no span and rows whose span lies wholly off
    // the image.
    if (xl == kEmptyLeft || xr == kEmptyRight || xl >= W || xr < 0) continue;
    // Both ends are held two pixels inside the outline. With a span of 10 to 500, a rectangle from
    // 3 to 510 is painted from 12 to 498. The outer max and min then keep x inside the row.
    const int32_t xs = std::max(0, std::max(xl + 2, std::min(left, xr - 2)));
    const int32_t xe = std::min(W - 1, std::max(xl + 2, std::min(right, xr - 2)));
    for (int32_t x = xs; x <= xe; ++x) {
      uint8_t& byte = image->rows[y][x >> 3];
      // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1.
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      byte = white ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }
  }
}

// Records come back from an attribute buffer that anyone may have written:
// a hole must have a positive size below twice the longer image side and
// lie near the image, so that no arithmetic on it can overflow.
bool plausible_hole(const punch_hole_record& h, const image_record& image) {
  // Computed in 64 bits, since doubling the side could overflow before the check has done its
  // work. For a 2550 x 3300 image, span is 6600 and coordinates from -6600 to 13200 pass.
  const int64_t span = 2 * int64_t{std::max(image.width, image.height)};
  auto near = [&](int64_t v) { return v >= -span && v <= 2 * span; };
  if (h.size <= 0 || h.size > span) return false;
  if (!near(h.cx) || !near(h.cy)) return false;
  // The box corners are checked only for type 2, because the disc fills use just the centre and
  // the size.
  return h.type != 2 || (near(h.x0) && near(h.x1) && near(h.y0) && near(h.y1));
}

}  // namespace

// Collects pixels from a square of side outer_size around the centre, leaving out the disc of
// inner_diameter, and hands the counts to the peak search. histogram and smoothed are used only
// for pixels of three or more bytes, so fill_holes may pass the pointers of empty vectors for
// bitonal and grey images.
int32_t sample_hole_surroundings(const image_record& image, int32_t wanted, int32_t cx, int32_t cy,
                                 int32_t inner_diameter, int32_t outer_size, uint32_t* histogram, uint32_t* smoothed,
                                 uint8_t (*colours)[3], int32_t* counts) {
  const int32_t ri = inner_diameter / 2, h = outer_size / 2, W = image.width, H = image.height;
  const bool bitonal = image.bits_per_pixel == 1;
  const int32_t bytes = image.bits_per_pixel / 8;
  int64_t samples = 0, black = 0;
  uint32_t gray[kLevels] = {};
  if (bytes >= 3) std::memset(histogram, 0, sizeof(uint32_t) * kLevels * kLevels * kLevels);
  // Clipped to the image, so a hole near the border is judged by the part of its ring that exists.
  // The last row is exclusive, the last column inclusive.
  const int32_t y_from = std::max(cy - h, 0), y_to = std::min(cy + h, H), x_from = std::max(cx - h, 0),
                x_to = std::min(cx + h, W - 1);
  // A bitonal image is sampled at every eighth row and, below, at the last pixel of each byte,
  // about one pixel in 64.
  for (int32_t y = y_from; y < y_to; y += bitonal ? 8 : 1) {
    const int32_t dy = y - cy;
    // Starts as an empty range, so rows above and below the disc are sampled across their full
    // width.
    int32_t gap_from = x_to + 1, gap_to = x_to;  // columns left out: the hole itself
    if (std::abs(dy) < ri) {
      // Half the chord of the disc at this row: with ri = 20 and dy = 12 it is sqrt(400 - 144) =
      // 16, and columns cx - 15 to cx + 15 are left out. Doubles keep the squares from
      // overflowing.
      const int32_t dx = static_cast<int32_t>(std::sqrt(static_cast<double>(ri) * ri - static_cast<double>(dy) * dy) + 0.5);
      gap_from = cx - dx + 1, gap_to = cx + dx - 1;
    }
    const uint8_t* row = image.rows[y];
    for (int32_t x = x_from; x <= x_to; ++x) {
      if (x >= gap_from && x <= gap_to) continue;
      if (bitonal) {
        if ((x & 7) != 7) continue;
        ++samples;
        black += (row[x >> 3] & 1) == 0 ? 1 : 0;
      } else if (bytes == 1) {
        ++gray[row[x] / 8 + 2];
      } else {
        const uint8_t* p = row + static_cast<size_t>(x) * bytes;
        // Byte 2 is the outermost index, the order in which find_color_peaks writes its colours
        // back.
        ++histogram[cell(p[2] / 8 + 2, p[1] / 8 + 2, p[0] / 8 + 2)];
      }
    }
  }
  if (bitonal) {
    // A plain majority vote. A tie, or a ring without samples, gives white.
    const uint8_t v = black > samples - black ? 0 : 255;
    // Only the first entry gets a count, so a bitonal ring yields a single colour.
    for (int32_t w = 0; w < wanted; ++w) colours[w][0] = colours[w][1] = colours[w][2] = v, counts[w] = w == 0 ? 1 : 0;
  } else if (bytes == 1) {
    find_gray_peaks(wanted, gray, colours, counts);
  } else {
    find_color_peaks(wanted, histogram, smoothed, colours, counts);
  }
  return 0;
}

// The span of each row is clipped to the image after the page-outline rule,
// so that an outline at or beyond the image border cannot write outside it.
void fill_rect_in_page(image_record* image, const page_quad& quad, int32_t left, int32_t top, int32_t right,
                       int32_t bottom, const uint8_t* colour) {
  const int32_t W = image->width, bytes = image->bits_per_pixel / 8;
  left = std::max(left, 0), top = std::max(top, 0), right = std::min(right, W - 1), bottom = std::min(bottom, image->height - 1);
  for (int32_t y = top; y <= bottom; ++y) {
    int32_t xl, xr;
    quad_row_span(y, quad, &xl, &xr);
    if (xl == kEmptyLeft || xr == kEmptyRight || xl >= W || xr < 0) continue;
    // Moves the left end at least two pixels inside the outline, before the clip to the image
    // below.
    int32_t xs = std::max(xl + 2, std::min(left, xr - 2));
    int32_t xe = std::max(xs + 2, std::min(right, xr - 2));
    xs = std::max(xs, 0), xe = std::min(xe, W - 1);
    for (int32_t x = xs; x <= xe; ++x) {
      uint8_t* p = image->rows[y] + static_cast<size_t>(x) * bytes;
      // Colours are held in pixel byte order, so they are copied straight across. A fourth byte,
      // if the format has one, keeps its value.
      if (bytes == 1) p[0] = colour[0];
      else p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
    }
  }
}

// Samples the ring of each accepted record and paints the hole at once, in place. A later hole
// whose ring overlaps an earlier one therefore sees the painted pixels, and the order of the
// records matters. An empty list succeeds before the image is checked; an unusable image returns a
// negative code, which run maps.
int32_t fill_holes(image_record source, punch_fill_settings s, int32_t count, const punch_hole_record* holes,
                   page_quad quad, image_record* image) {
  (void)source;
  if (count <= 0 || holes == nullptr) return 0;
  if (image->x_dpi <= 0 || image->y_dpi <= 0) return -3;
  if (image->rows == nullptr || image->width <= 0 || image->height <= 0) return -4;
  if (image->bytes_per_row < image_row_data_bytes(image->bits_per_pixel, image->samples_per_pixel, image->width)) return -5;
  if (!is_valid_image(*image)) return -9;
  // The upper bound protects the fixed arrays colours and counts. The settings table lets zero and
  // negative values through, and these are read as 1.
  const int32_t wanted = std::clamp(s.Max_Num_Local_Bkg, 1, kMaxRingColours);
  const int32_t r = image->x_dpi;
  // Both additions scale with the horizontal resolution: a setting of 10 at 300 dpi gives 10 * 300
  // / 200 = 15 pixels.
  const int32_t dd = s.Delta_Diameter * r / 200, margin = s.Rect_Margin * r / 200;
  std::vector<uint32_t> histogram, smoothed;
  // Each table has 36 * 36 * 36 = 46656 counters, so they are allocated once, only for colour, and
  // cleared again for each hole by the functions that use them.
  if (image->bits_per_pixel >= 24) {
    histogram.assign(static_cast<size_t>(kLevels) * kLevels * kLevels, 0);
    smoothed.assign(histogram.size(), 0);
  }
  uint8_t colours[kMaxRingColours][3] = {};
  int32_t counts[kMaxRingColours] = {};
  for (int32_t i = 0; i < std::min(count, kMaxHoles); ++i) {
    const punch_hole_record& h = holes[i];
    // The list also keeps weaker candidates under other types, and those must stay unpainted.
    if (h.type != 1 && h.type != 2) continue;
    if (!plausible_hole(h, *image)) continue;
    // The disc left out has the same diameter as the one painted below, so its pixels do not count
    // towards their own replacement. With size 80 and dd 15, the ring is the 160-pixel square less
    // a disc of radius 47.
    sample_hole_surroundings(*image, wanted, h.cx, h.cy, h.size + dd, 2 * h.size, histogram.data(), smoothed.data(),
                             colours, counts);
    if (h.type == 1 && s.Fill_Type == 2 && image->bits_per_pixel > 1) {
      // Further colours are kept while they reach the set share of the first. With counts 1000,
      // 300, 50 and a share of 20 %, n becomes 2. Stopping at the first miss is enough as counts
      // do not rise, and the test for a positive count shuts out unused entries even at 0 %.
      int32_t n = 1;
      while (n < wanted && int64_t{counts[n]} * 100 >= int64_t{s.Local_Bkg_Count_Perc} * counts[0] && counts[n] > 0) ++n;
      fill_round_hole_blended_auto(image, colours, n, s.Smooth_Dist, s.Bkg_Co_Occ_Perc, h.cx, h.cy, h.size + dd, nullptr);
    } else if (h.type == 1) {
      // The colour is passed from byte 2 down to byte 0, the reverse of its order in the array.
      fill_disc_with_noise(image, h.cx, h.cy, h.size + dd, colours[0][2], colours[0][1], colours[0][0], 0, 0, 0);
    } else if (image->bits_per_pixel == 1) {
      fill_rect_in_page_bitonal(image, quad, h.x0 - margin, h.y0 - margin, h.x1 + margin, h.y1 + margin,
                                colours[0][0] > 128);
    } else {
      fill_rect_in_page(image, quad, h.x0 - margin, h.y0 - margin, h.x1 + margin, h.y1 + margin, colours[0]);
    }
  }
  return 0;
}

namespace {

using pageprep::level_setting;
using pageprep::pixels_setting;
using pageprep::SettingType;

// The defaults are the record's own (punch_fill_settings). The diameter and
// margin additions are shares of the hole's radius and, like the other
// shares, held within kLevelReach; at most kMaxRingColours ring colours
// are kept.
constexpr pageprep::SettingRow<punch_fill_settings> kFillRows[] = {
    level_setting("CHoleFil.Delta_Diameter.Int", "addition to the hole diameter, % of the radius / 2",
                  &punch_fill_settings::Delta_Diameter),
    level_setting("CHoleFil.Rect_Margin.Int", "margin of a square hole's fill, % of the radius / 2",
                  &punch_fill_settings::Rect_Margin),
    pageprep::setting_row("CHoleFil.Fill_Type.Int", SettingType::kInt, -pageprep::kAnyInt - 1, pageprep::kAnyInt,
                          "2: blend round holes into their ring, other values a plain fill",
                          &punch_fill_settings::Fill_Type),
    level_setting("CHoleFil.Local_Bkg_Count_Perc.Int", "share of the ring a fill colour needs, %",
                  &punch_fill_settings::Local_Bkg_Count_Perc),
    pageprep::setting_row("CHoleFil.Max_Num_Local_Bkg.Int", SettingType::kInt, -pageprep::kAnyInt - 1,
                          kMaxRingColours, "most ring colours blended", &punch_fill_settings::Max_Num_Local_Bkg),
    level_setting("CHoleFil.Bkg_Co_Occ_Perc.Int", "share of co-occurrence that joins two ring colours, %",
                  &punch_fill_settings::Bkg_Co_Occ_Perc),
    pixels_setting("CHoleFil.Smooth_Dist.Int", "distance over which the blend is smoothed",
                   &punch_fill_settings::Smooth_Dist),
};

}  // namespace

namespace CHoleFil {

int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  // The switch is read from the current image's bag, not from the bag passed in. Only the value 1
  // enables the fill, and the output is already 0 if a read fails.
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  int32_t value = 0;
  if ((r = get_attribute_int(image_bag, kFillHolesKey, kAttributeValue, &value)) < 0) return r;
  *enabled = value == 1 ? 1 : 0;
  return 0;
}

// The record is reset first, so no earlier content of s survives a load.
int32_t Rql_LoadSettings(int32_t bag, punch_fill_settings* s) {
  *s = punch_fill_settings{};
  return pageprep::read_setting_rows<punch_fill_settings>(bag, kFillRows, s);
}

// Uses the same rows as Rql_LoadSettings, so a setting added to the table is both read and listed.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out) {
  pageprep::append_setting_infos<punch_fill_settings>(kFillRows, out);
}

namespace {

// Joins what the detection stored in the side bag with the image in the image bag, then paints
// that image through its rows. CHoleDet has to have saved its records before this step for there
// to be holes to fill.
int32_t run(int32_t bag) {
  int32_t r = 0;
  int32_t image_bag = kFrontImageBag, side_bag = kFrontSideBag;
  if ((r = get_current_image_bag(bag, 1, &image_bag)) < 0) return r;
  if ((r = get_current_side_bag(bag, 1, &side_bag)) < 0) return r;
  punch_fill_settings settings;
  if ((r = Rql_LoadSettings(image_bag, &settings)) < 0) return r;
  image_record image;
  init_image_record(&image);
  r = get_image_attribute(image_bag, kImageKey, &image);
  if (r < 0) return r;
  // A side without an image is no failure; there is simply nothing to fill.
  if (r != kAttributeFound || image.rows == nullptr) return 0;
  auto* detect = new (std::nothrow) page_detect_results;
  auto* holes = new (std::nothrow) punch_hole_results;
  // Both allocations are tested together, and deleting a null pointer does nothing, so one branch
  // covers either failure.
  if (detect == nullptr || holes == nullptr) {
    delete detect;
    delete holes;
    return map_module_error(kPpNoMemory);
  }
  std::memset(detect, 0, sizeof(*detect));
  r = load_page_detect_results(side_bag, 0, detect, image);
  // Each step runs only if the one before succeeded, and control still falls through to the two
  // deletes.
  if (r >= 0) r = CHoleDet::Rql_LoadResults(side_bag, holes);
  if (r >= 0) {
    // The outline the detection searched in: the whole image on a light
    // scanner background.
    page_quad quad;
    uint8_t background[3];
    hole_outline_from_detection(image, *detect, &quad, background);
    if (background[0] > 128) quad = whole_image_quad(image);
    const int32_t f = fill_holes(image, settings, holes->holes_found, holes->holes, quad, &image);
    r = f < 0 ? map_module_error(f) : 0;
  }
  delete detect;
  delete holes;
  // Positive status codes are reduced to 0, so callers see only success or a negative error.
  return r < 0 ? r : 0;
}

}  // namespace

int32_t Rql_ProcessProc(int32_t bag) {
  return run_geometry_module(bag, "CHoleFil.rql", GetRqlEnableFromAttributeStore, [bag] { return run(bag); });
}

}  // namespace CHoleFil
