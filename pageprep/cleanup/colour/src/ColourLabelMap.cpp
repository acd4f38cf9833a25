// The colour analysis's label map passes; see ColourLabelMap.h.
#include "pageprep/ColourLabelMap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pageprep/ColourClusters.h"

#include "ColourSimd.h"

namespace {

// One pixel: its label, its counts and whether it is a centre.
inline void label_pixel(colour_label_row& r, int32_t x) {
  const int32_t own = r.cell_labels[color_cell(r.pixels + 3 * x)];
  const bool edge = r.marks[x] != 0;
  r.labels[x] = edge ? r.limit : own;
  count_pixel_label(r.counts, own, x);
  r.marks[x] = x >= r.centre_from && x < r.centre_to && (r.kinds[own] & kCentreKind) != 0;
  if (!edge && (r.kinds[own] & kColourKind) != 0) {
    r.colour_from = std::min(r.colour_from, x);
    r.colour_to = x + 1;
  }
}

void fill_row(colour_label_row& r, int32_t from, int32_t to) {
  int32_t x = colour_label_row_vector(&r, from, to);
  for (; x < to; ++x) label_pixel(r, x);
  r.counts.row_profile[size_t(r.counts.run_label) * r.counts.height] += r.counts.run;
}

// The kinds of each label, from the two tables.
std::vector<int32_t> label_kinds(const colour_label_classes& classes) {
  std::vector<int32_t> kinds(size_t(classes.limit) + 1);
  for (int32_t l = 0; l <= classes.limit; ++l)
    kinds[size_t(l)] = (classes.dark_or_grey[l] ? kCentreKind : 0) | (classes.colour[l] ? kColourKind : 0);
  return kinds;
}

}  // namespace

void fill_colour_label_map(const image_record& work, const int32_t* left, const int32_t* right,
                           const colour_label_classes& classes, int32_t radius, uint8_t* mask, colour_label_map map) {
  const int32_t w = work.width, h = work.height;
  const std::vector<int32_t> kinds = label_kinds(classes);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t from = std::clamp(left[y], 0, w), to = std::clamp(right[y], 0, w);
    int32_t* line = map.labels + size_t(y) * w;
    uint8_t* marks = mask + size_t(y) * w;
    // Outside the extent the map holds 0, and no pixel is a centre.
    std::fill(line, line + from, 0);
    std::fill(line + std::max(to, from), line + w, 0);
    // Centres lie radius pixels inside the page and inside the row's extent.
    const bool centre_row = radius > 0 && y >= radius && y < h - radius;
    colour_label_row r{work.rows[y], classes.cell_labels, kinds.data(), line, marks, classes.limit,
                       centre_row ? from + radius : 0, centre_row ? to - radius : 0, w, 0,
                       {map.column_profile, map.row_profile + y, w, h, 0, 0}};
    fill_row(r, from, to);
    map.colour_from[y] = r.colour_from;
    map.colour_to[y] = r.colour_to;
    if (radius > 0) {
      std::fill(marks, marks + from, uint8_t{0});
      std::fill(marks + to, marks + w, uint8_t{0});
    }
  }
}

namespace {

// out[i] |= in[i] for n bytes, sixteen at a time (a vector of the compiler's
// own, so it needs no processor check).
void or_bytes(uint8_t* out, const uint8_t* in, size_t n) {
  typedef uint8_t bytes16 __attribute__((vector_size(16)));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    bytes16 a, b;
    std::memcpy(&a, out + i, 16);
    std::memcpy(&b, in + i, 16);
    a |= b;
    std::memcpy(out + i, &a, 16);
  }
  for (; i < n; ++i) out[i] |= in[i];
}

bool any_byte(const uint8_t* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t a;
    std::memcpy(&a, p + i, 8);
    if (a != 0) return true;
  }
  for (; i < n; ++i)
    if (p[i] != 0) return true;
  return false;
}

// The covered pixels of a row whose label is not dark or grey (`kept`, one
// word a label) become `limit`: the vector form first, then eight pixels
// with none covered passed over at once and the others chosen without a
// branch, which the edges of print would mispredict.
void reject_covered(const uint8_t* covered, int32_t w, const int32_t* kept, int32_t limit, int32_t* line) {
  int32_t x = colour_reject_covered_vector(covered, kept, limit, line, w);
  for (; x + 8 <= w; x += 8) {
    uint64_t any;
    std::memcpy(&any, covered + x, 8);
    if (any == 0) continue;
    for (int32_t i = x; i < x + 8; ++i) line[i] = (covered[i] != 0 && kept[line[i]] == 0) ? limit : line[i];
  }
  for (; x < w; ++x) line[x] = (covered[x] != 0 && kept[line[x]] == 0) ? limit : line[x];
}

}  // namespace

void reject_around_dark_pixels(int32_t width, int32_t height, int32_t radius, const uint8_t* dark_or_grey,
                               int32_t limit, const uint8_t* mask, int32_t* labels) {
  if (radius <= 0 || width <= 0 || height <= 0) return;
  const size_t w = static_cast<size_t>(width), r = static_cast<size_t>(radius);
  // Rows without a centre add nothing; most rows of a page have none near.
  std::vector<uint8_t> has_centre(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) has_centre[size_t(y)] = any_byte(mask + size_t(y) * w, w);
  std::vector<uint8_t> column(w), covered(w);
  std::vector<int32_t> kept(size_t(limit) + 1);
  for (int32_t l = 0; l <= limit; ++l) kept[size_t(l)] = dark_or_grey[l];
  for (int32_t y = 0; y < height; ++y) {
    // Down the columns: a centre within radius rows of this one.
    std::fill(column.begin(), column.end(), uint8_t{0});
    bool any = false;
    for (int32_t yy = std::max(y - radius, 0); yy <= std::min(y + radius, height - 1); ++yy)
      if (has_centre[size_t(yy)]) {
        or_bytes(column.data(), mask + size_t(yy) * w, w);
        any = true;
      }
    if (!any) continue;
    // Along the row: such a column within radius pixels, one shift at a time.
    std::copy(column.begin(), column.end(), covered.begin());
    for (size_t k = 1; k <= r && k < w; ++k) {
      or_bytes(covered.data() + k, column.data(), w - k);
      or_bytes(covered.data(), column.data() + k, w - k);
    }
    reject_covered(covered.data(), width, kept.data(), limit, labels + size_t(y) * w);
  }
}
