// Scanner streak detection on 1-bit pages; see BitonalStreaks.h.
#include "pageprep/BitonalStreaks.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Finds scanner streaks on 1-bit pages, where a 0 bit is black. find_streak_candidates first has
// find_streak_run_columns flag the columns that hold any thin vertical run, then counts seven
// bands of each flagged column with count_segment and grades them into classes. Columns that pass
// are listed with a type and score, sorted by position and merged with direct neighbours.
// drop_edge_streaks works on such a list afterwards, comparing the grey or colour page on both
// sides of each line. Reads left or right of the page count as white, but the row index is not
// checked.
bool black(const image_record& r, int32_t x, int32_t y) {
  if (x < 0 || x >= r.width) return false;
  return ((r.rows[y][x >> 3] >> (7 - (x & 7))) & 1) == 0;
}

struct SegmentCounts {
  int64_t white = 0, one_pixel = 0, two_pixel = 0;
};

// Counts one segment [s, e) of page column x.
SegmentCounts count_segment(const image_record& r, int32_t x, int32_t s, int32_t e) {
  // A segment under five rows yields zero counts, white included, which the caller's grading turns
  // into class 2: neither empty nor strong.
  SegmentCounts n;
  if (e - s < 5) return n;
  int64_t run1 = 0, run2 = 0;
  auto close = [](int64_t* run, int64_t* total) {
    // Only runs of at least four rows count, and then in full: a run of 3 adds nothing, a run of 4
    // adds 4.
    if (*run >= 4) *total += *run;
    *run = 0;
  };
  for (int32_t y = s; y < e; ++y) {
    if (!black(r, x, y)) {
      ++n.white;
      close(&run1, &n.one_pixel);
      close(&run2, &n.two_pixel);
      continue;
    }
    const bool left = black(r, x - 1, y), right = black(r, x + 1, y);
    const bool left2 = black(r, x - 2, y), right2 = black(r, x + 2, y);
    if (!left && !right) {
      ++run1;
    } else {
      close(&run1, &n.one_pixel);
    }
    // True when the black line through x is at most two pixels wide: x is its right pixel, stands
    // alone, or is its left pixel. Black pixels of wider shapes add to no total, not even white.
    const bool band = (!right && !left2) || (!right && !left) || (right && !right2 && !left);
    if (band) {
      ++run2;
    } else {
      close(&run2, &n.two_pixel);
    }
  }
  // A run that reaches the segment's last row has no later pixel to end it, so it is closed here.
  close(&run1, &n.one_pixel);
  close(&run2, &n.two_pixel);
  return n;
}

// Only the five inner bands decide; the page's top and bottom bands are ignored. Inner classes 4,
// 2, 2, 0, 2 pass, while a second 0 or the lack of a 4 fails.
bool qualifies(const int32_t classes[7]) {
  int32_t zeros = 0, strong = 0;
  for (int k = 1; k <= 5; ++k) zeros += classes[k] == 0, strong += classes[k] == 4;
  return zeros <= 1 && strong >= 1;
}

}  // namespace

// Tests 64 columns at once with the same neighbour rules as count_segment. A column whose line
// flag stays 0 has no run of four anywhere, so both its counts would be zero and it could not
// qualify; skipping it loses nothing.
streak_run_columns find_streak_run_columns(const image_record& r) {
  streak_run_columns c;
  const int32_t W = r.width, H = r.height;
  if (W <= 0 || H <= 0 || r.rows == nullptr) return c;
  c.line.assign(static_cast<size_t>(W), 0);
  c.dash_gap.assign(static_cast<size_t>(W), 0);
  const int32_t words = (W + 63) / 64, row_bytes = std::min((W + 7) / 8, std::max(0, r.bytes_per_row));
  // Per word, bit 63 is the leftmost pixel. Pixels beyond the row are white.
  std::vector<uint64_t> black(static_cast<size_t>(words) + 2, 0);
  std::vector<uint64_t> d1(words, 0), d2(words, 0), d3(words, 0), b1(words, 0), b2(words, 0), b3(words, 0);
  std::vector<uint64_t> g1(words, 0), g2(words, 0), line(words, 0), gaps(words, 0);
  // Masks the unused low bits of the last word: W = 70 needs two words, and the second keeps its
  // top 6 bits.
  const uint64_t last_valid = (W % 64) == 0 ? ~uint64_t{0} : ~uint64_t{0} << (64 - W % 64);
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* row = r.rows[y];
    for (int32_t k = 0; k < words; ++k) {
      uint64_t w = 0;
      for (int32_t j = 0; j < 8; ++j) {
        const int32_t i = k * 8 + j;
        w = (w << 8) | (i < row_bytes ? row[i] : 0xFFu);
      }
      // Inverted so that 1 means black, and stored one place up: the spare white word at each end
      // gives the first and last words a neighbour to read.
      black[static_cast<size_t>(k) + 1] = ~w & (k == words - 1 ? last_valid : ~uint64_t{0});
    }
    for (int32_t k = 0; k < words; ++k) {
      const uint64_t prev = black[static_cast<size_t>(k)], w = black[static_cast<size_t>(k) + 1],
                     next = black[static_cast<size_t>(k) + 2];
      // Each bit of L or R tells whether the pixel to that side is black; the neighbouring word
      // supplies the pixel across the word boundary.
      const uint64_t L = (w >> 1) | (prev << 63), R = (w << 1) | (next >> 63);
      const uint64_t L2 = (w >> 2) | (prev << 62), R2 = (w << 2) | (next >> 62);
      const uint64_t valid = k == words - 1 ? last_valid : ~uint64_t{0};
      const uint64_t one = w & ~L & ~R;
      const uint64_t band = w & ((~R & ~L2) | (~R & ~L) | (R & ~R2 & ~L));
      const uint64_t gap = ~w & L & R & valid;
      // Vertical runs: of 4 one-pixel or band pixels, of 3 gap pixels.
      line[k] |= (one & d3[k]) | (band & b3[k]);
      gaps[k] |= (one & d3[k]) | (gap & g2[k]);
      // Shifted oldest first, since each history word needs the previous row's value of the next
      // one.
      d3[k] = one & d2[k], d2[k] = one & d1[k], d1[k] = one;
      b3[k] = band & b2[k], b2[k] = band & b1[k], b1[k] = band;
      g2[k] = gap & g1[k], g1[k] = gap;
    }
  }
  for (int32_t x = 0; x < W; ++x) {
    const uint64_t bit = uint64_t{1} << (63 - (x & 63));
    c.line[static_cast<size_t>(x)] = (line[x >> 6] & bit) != 0;
    c.dash_gap[static_cast<size_t>(x)] = (gaps[x >> 6] & bit) != 0;
  }
  return c;
}

// Joins entries one column apart when exactly one of them has type 0. Type 1 always beats type 0;
// another type needs a higher score, so a tie keeps the type 0 entry. The list must be sorted by
// position, because only adjacent entries are compared.
void merge_streak_entries(streak_entry* e, int32_t* count) {
  for (int32_t i = 0; i + 1 < *count;) {
    streak_entry& a = e[i];
    const streak_entry& b = e[i + 1];
    if (std::abs(a.position - b.position) != 1 || ((a.type == 0) == (b.type == 0))) {
      ++i;
      continue;
    }
    const streak_entry& zero = a.type == 0 ? a : b;
    const streak_entry& other = a.type == 0 ? b : a;
    streak_entry keep = zero;
    if (other.type == 1) {
      keep = other;
    } else if (other.score > zero.score) {
      keep = other;
    }
    a = keep;
    // The index stays put after a merge, so the survivor is compared with the entry that moves up.
    std::copy(e + i + 2, e + *count, e + i + 1);
    --*count;
  }
}

int32_t find_streak_candidates(const image_record& r, int32_t pass_flags, int32_t line_percent, int32_t capacity,
                               streak_entry* entries, int32_t* count) {
  *count = 0;
  if (r.bits_per_pixel != 1 || r.rows == nullptr || r.width < 8 || r.height < 8 || capacity <= 0) return 0;
  const streak_run_columns runs = find_streak_run_columns(r);
  if ((pass_flags & 1) != 0) {
    const int32_t H = r.height, d = std::max(1, r.y_dpi);
    int32_t bounds[8];
    bounds[0] = 0;
    bounds[1] = std::min(H, d / 4);
    // The first and last bands are a quarter inch high and five equal bands fill the rest. With H
    // = 3300 at 300 dpi the bounds are 0, 75, 705, 1335, 1965, 2595, 3225 and 3300.
    const int32_t inner = std::max(0, (H - d / 2) / 5);
    for (int k = 2; k <= 6; ++k) bounds[k] = std::min(H, bounds[1] + (k - 1) * inner);
    bounds[7] = H;
    for (int32_t x = 3; x <= r.width - 4 && *count < capacity; ++x) {
      if (runs.line[static_cast<size_t>(x)] == 0) continue;
      int32_t two[7], one[7], sum2 = 0, sum1 = 0;
      for (int k = 0; k < 7; ++k) {
        const int32_t s = bounds[k], e = std::max(bounds[k], bounds[k + 1]);
        const SegmentCounts n = count_segment(r, x, s, e);
        // Class 4 needs at least 15 line pixels and a share above line_percent, class 0 means few
        // line pixels and over a quarter white, and anything else is 2.
        two[k] = n.two_pixel > (n.white + n.two_pixel) * line_percent / 100 && n.two_pixel >= 15 ? 4
                 : (n.two_pixel < 15 && n.white > (e - s) / 4)                                  ? 0
                                                                                                 : 2;
        // No minimum of 15 applies to class 4 here: 4 line pixels against 100 white give a limit
        // of 104 * 2 / 100 = 2, and 4 exceeds it.
        one[k] = n.one_pixel > (n.white + n.one_pixel) * 2 / 100 ? 4
                 : (n.one_pixel < 15 && n.white > (e - s) / 4)  ? 0
                                                                : 2;
        sum2 += two[k];
        sum1 += one[k];
      }
      if (qualifies(two)) {
        entries[(*count)++] = {x, 1, sum2};
      } else if (qualifies(one)) {
        entries[(*count)++] = {x, 2, sum1};
      }
    }
  }
  if ((pass_flags & 2) != 0) find_dash_gap_streaks(r, runs.dash_gap.data(), capacity, entries, count);
  // The two passes each list their columns in order; sorted together, the
  // neighbours that the merge compares stand side by side.
  std::stable_sort(entries, entries + *count,
                   [](const streak_entry& a, const streak_entry& b) { return a.position < b.position; });
  merge_streak_entries(entries, count);
  return 0;
}

void drop_edge_streaks(const image_record& page, const image_record& bitonal, int32_t threshold, int32_t percent,
                       streak_entry* entries, int32_t* count) {
  if (page.bits_per_pixel != 8 && page.bits_per_pixel != 24) return;
  const int32_t W = std::min(page.width, bitonal.width), H = std::min(page.height, bitonal.height);
  const int32_t channels = page.bits_per_pixel / 8, spp = channels == 1 ? 1 : std::max(3, page.samples_per_pixel);
  for (int32_t i = 0; i < *count;) {
    const int32_t x = entries[i].position;
    // The search below goes up to 3 pixels out and samples 4 further, so these limits keep both
    // samples inside the row.
    if (entries[i].type == 0 || x < 8 || x > W - 8) {
      ++i;
      continue;
    }
    int64_t tested = 0, differing = 0;
    for (int32_t y = 0; y < H; ++y) {
      if (!black(bitonal, x, y)) continue;
      int32_t l = -1, rr = -1;
      for (int32_t k = 1; k <= 3 && l < 0; ++k) {
        if (!black(bitonal, x - k, y)) l = x - k;
      }
      for (int32_t k = 1; k <= 3 && rr < 0; ++k) {
        if (!black(bitonal, x + k, y)) rr = x + k;
      }
      // A line wider than the search reaches ends the scan of this column; the rows counted so far
      // still decide.
      if (l < 0 || rr < 0) break;
      const int32_t xl = std::max(0, l - 4), xr = std::min(page.width - 1, rr + 4);
      ++tested;
      // For a one-pixel line at x = 100 the nearest whites are 99 and 101, so columns 95 and 105
      // are compared, clear of the line's blurred rim.
      const uint8_t* a = page.rows[y] + static_cast<int64_t>(xl) * spp;
      const uint8_t* b = page.rows[y] + static_cast<int64_t>(xr) * spp;
      for (int32_t c = 0; c < channels; ++c) {
        if (std::abs(a[c] - b[c]) > threshold) {
          ++differing;
          break;
        }
      }
    }
    // Unlike sides suggest the boundary of an object, not a streak. With H = 3300 and percent 50,
    // 1000 tested rows pass the 825 limit and more than 500 must differ.
    if (tested > H / 4 && differing > tested * percent / 100) {
      std::copy(entries + i + 1, entries + *count, entries + i);
      --*count;
    } else {
      ++i;
    }
  }
}
