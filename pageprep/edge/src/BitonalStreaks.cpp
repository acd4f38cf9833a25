// Scanner streak detection on 1-bit pages; see BitonalStreaks.h.
#include "pageprep/BitonalStreaks.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool black(const image_record& r, int32_t x, int32_t y) {
  if (x < 0 || x >= r.width) return false;
  return ((r.rows[y][x >> 3] >> (7 - (x & 7))) & 1) == 0;
}

struct SegmentCounts {
  int64_t white = 0, one_pixel = 0, two_pixel = 0;
};

// Counts one segment [s, e) of page column x.
SegmentCounts count_segment(const image_record& r, int32_t x, int32_t s, int32_t e) {
  SegmentCounts n;
  if (e - s < 5) return n;
  int64_t run1 = 0, run2 = 0;
  auto close = [](int64_t* run, int64_t* total) {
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
    const bool band = (!right && !left2) || (!right && !left) || (right && !right2 && !left);
    if (band) {
      ++run2;
    } else {
      close(&run2, &n.two_pixel);
    }
  }
  close(&run1, &n.one_pixel);
  close(&run2, &n.two_pixel);
  return n;
}

bool qualifies(const int32_t classes[7]) {
  int32_t zeros = 0, strong = 0;
  for (int k = 1; k <= 5; ++k) zeros += classes[k] == 0, strong += classes[k] == 4;
  return zeros <= 1 && strong >= 1;
}

}  // namespace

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
    std::copy(e + i + 2, e + *count, e + i + 1);
    --*count;
  }
}

int32_t find_streak_candidates(const image_record& r, int32_t pass_flags, int32_t line_percent, int32_t capacity,
                               streak_entry* entries, int32_t* count) {
  *count = 0;
  if (r.bits_per_pixel != 1 || r.rows == nullptr || r.width < 8 || r.height < 8 || capacity <= 0) return 0;
  if ((pass_flags & 1) != 0) {
    const int32_t H = r.height, d = std::max(1, r.y_dpi);
    int32_t bounds[8];
    bounds[0] = 0;
    bounds[1] = std::min(H, d / 4);
    const int32_t inner = std::max(0, (H - d / 2) / 5);
    for (int k = 2; k <= 6; ++k) bounds[k] = std::min(H, bounds[1] + (k - 1) * inner);
    bounds[7] = H;
    for (int32_t x = 3; x <= r.width - 4 && *count < capacity; ++x) {
      int32_t two[7], one[7], sum2 = 0, sum1 = 0;
      for (int k = 0; k < 7; ++k) {
        const int32_t s = bounds[k], e = std::max(bounds[k], bounds[k + 1]);
        const SegmentCounts n = count_segment(r, x, s, e);
        two[k] = n.two_pixel > (n.white + n.two_pixel) * line_percent / 100 && n.two_pixel >= 15 ? 4
                 : (n.two_pixel < 15 && n.white > (e - s) / 4)                                  ? 0
                                                                                                 : 2;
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
  if ((pass_flags & 2) != 0) find_dash_gap_streaks(r, capacity, entries, count);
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
      if (l < 0 || rr < 0) break;
      const int32_t xl = std::max(0, l - 4), xr = std::min(page.width - 1, rr + 4);
      ++tested;
      const uint8_t* a = page.rows[y] + static_cast<int64_t>(xl) * spp;
      const uint8_t* b = page.rows[y] + static_cast<int64_t>(xr) * spp;
      for (int32_t c = 0; c < channels; ++c) {
        if (std::abs(a[c] - b[c]) > threshold) {
          ++differing;
          break;
        }
      }
    }
    if (tested > H / 4 && differing > tested * percent / 100) {
      std::copy(entries + i + 1, entries + *count, entries + i);
      --*count;
    } else {
      ++i;
    }
  }
}
