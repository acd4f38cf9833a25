// The content skew estimate; see ContentSkew.h.
#include "pageprep/ContentSkew.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "internal/ContentSkewKernels.h"
#include "pageprep/LineFit.h"
#include "pageprep/NumericConstants.h"
#include "pageprep/NumericGeometry.h"

namespace {

constexpr int32_t kRange = 200;             // candidates -200 .. 200 (tenths of a degree)
constexpr int32_t kTable = 2 * kRange + 1;  // 401
constexpr int32_t kPackedMost = 65536;      // packed entries are 16-bit

// Events of one band in order; the first and last of each kind are left out.
struct BandEvents {
  std::vector<int32_t> vertical;    // half-columns
  std::vector<int32_t> horizontal;  // positions
  void record(int32_t band, content_event_lists* v, content_event_lists* h) const {
    record_band_events(band, vertical, horizontal, v, h);
  }
  void clear() {
    vertical.clear();
    horizontal.clear();
  }
};

int32_t init_lists(content_event_lists* l, int32_t lists, int32_t capacity) {
  l->list_count = std::max(0, lists);
  l->capacity = std::max(0, capacity);
  try {
    l->entries.assign(static_cast<size_t>(l->list_count) * static_cast<size_t>(l->capacity), 0);
    l->counts.assign(static_cast<size_t>(l->list_count), 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

int64_t total(const content_event_lists& l) {
  int64_t n = 0;
  for (int32_t c : l.counts) n += c;
  return n;
}

// The shrunk quadrilateral, its angle and the band rows; calls scan_band(y,
// xl, xr) for each band to scan.
template <typename ScanBand>
double for_each_band(const image_record& image, const page_quad& quad, int32_t x_max, ScanBand scan_band) {
  const int32_t W = image.width, H = image.height;
  const double m = image.x_dpi * 98 / 300;
  page_quad q = quad;
  shrink_quad(m, &q);
  const double a0 = std::atan2(q.tr.y - q.tl.y, q.tr.x - q.tl.x) * 180.0 / pageprep::kPagePi;
  const double start = std::max(m, std::min(q.tl.y, q.tr.y));
  const double stop = std::min(H - m, std::max(q.bl.y, q.br.y));
  if (!std::isfinite(start) || !std::isfinite(stop)) return std::isfinite(a0) ? a0 : 0.0;
  for (int32_t y = static_cast<int32_t>(start); y < static_cast<int32_t>(stop) && y + 3 < H; y += 4) {
    if (y < 0) continue;
    int32_t xl = 0, xr = 0;
    quad_row_span(y, q, &xl, &xr);
    if (xl > W || xr < 0) continue;
    xl = std::clamp(xl, 0, x_max);
    xr = std::clamp(xr, 0, x_max);
    if (xl < xr - 2 * m) scan_band(y, xl, xr);
  }
  return std::isfinite(a0) ? a0 : 0.0;
}

// The half-block sums of `channels` from a band's column sums (`stride`
// values a pixel): halves[(2 (b - first_block) + side) channels + c].
template <int32_t channels>
void half_sums_of_columns(const uint16_t* sums, int32_t first_block, int32_t last_block, int32_t stride,
                          int32_t* halves) {
  for (int32_t b = first_block; b <= last_block; ++b) {
    int32_t* out = halves + static_cast<size_t>(2 * (b - first_block)) * channels;
    const uint16_t* sl = sums + static_cast<size_t>(8) * b * stride;
    const uint16_t* sr = sl + 4 * static_cast<size_t>(stride);
    for (int32_t c = 0; c < channels; ++c) {
      int32_t left = 0, right = 0;
      for (int32_t k = 0; k < 4; ++k) left += sl[k * stride + c], right += sr[k * stride + c];
      out[c] = left;
      out[channels + c] = right;
    }
  }
}

// The events of one band from its half-block sums: per block of eight
// pixels the sums of its left and right halves against the band above
// (vertical events) and against the half to the left (horizontal events).
template <int32_t channels>
void scan_blocks(const int32_t* halves, int32_t first_block, int32_t last_block, int32_t T, int32_t* previous,
                 BandEvents* events) {
  int32_t prev_right[3] = {-1, -1, -1};
  for (int32_t b = first_block; b <= last_block; ++b) {
    const int32_t* left = halves + static_cast<size_t>(2 * (b - first_block)) * channels;
    const int32_t* right = left + channels;
    bool v0 = false, h0 = false, v1 = false, h1 = false;
    int32_t* pl = previous + static_cast<size_t>(2 * b) * 3;
    int32_t* pr = pl + 3;
    for (int32_t c = 0; c < channels; ++c) {
      if (pl[c] >= 0 && left[c] - pl[c] > T) v0 = true;
      if (prev_right[c] >= 0 && left[c] - prev_right[c] > T) h0 = true;
      if (pr[c] >= 0 && right[c] - pr[c] > T) v1 = true;
      if (right[c] - left[c] > T) h1 = true;
    }
    if (v0) events->vertical.push_back(2 * b);
    if (h0) events->horizontal.push_back(2 * b);
    if (v1) events->vertical.push_back(2 * b + 1);
    if (h1) events->horizontal.push_back(2 * b + 1);
    for (int32_t c = 0; c < channels; ++c) {
      pl[c] = left[c];
      pr[c] = right[c];
      prev_right[c] = right[c];
    }
  }
}

// The half-block sums of one band: grey straight from its four rows (the
// vector form where the processor has it), colour through the column sums.
void band_half_sums(const image_record& image, int32_t y, int32_t first_block, int32_t last_block, int32_t stride,
                    std::vector<uint16_t>* column_sums, int32_t* halves) {
  const uint8_t* rows[4] = {image.rows[y], image.rows[y + 1], image.rows[y + 2], image.rows[y + 3]};
  if (image.bits_per_pixel == 8) {
    static const bool vector = pageprep::detail::content_vector_available();
    const int32_t done =
        vector ? pageprep::detail::gray_half_sums_avx2(rows, first_block, last_block, halves) : first_block;
    pageprep::detail::gray_half_sums(rows, done, last_block, halves + 2 * (done - first_block));
    return;
  }
  const size_t from = static_cast<size_t>(8) * first_block * stride;
  const size_t to = static_cast<size_t>(8) * (last_block + 1) * stride;
  uint16_t* sums = column_sums->data();
  for (size_t j = from; j < to; ++j) sums[j] = static_cast<uint16_t>(rows[0][j] + rows[1][j] + rows[2][j] + rows[3][j]);
  half_sums_of_columns<3>(sums, first_block, last_block, stride, halves);
}

}  // namespace

namespace pageprep::detail {

void gray_half_sums(const uint8_t* const rows[4], int32_t first_block, int32_t last_block, int32_t* halves) {
  for (int32_t b = first_block; b <= last_block; ++b) {
    int32_t left = 0, right = 0;
    for (int32_t r = 0; r < 4; ++r) {
      const uint8_t* p = rows[r] + static_cast<size_t>(8) * b;
      left += p[0] + p[1] + p[2] + p[3];
      right += p[4] + p[5] + p[6] + p[7];
    }
    halves[2 * (b - first_block)] = left;
    halves[2 * (b - first_block) + 1] = right;
  }
}

}  // namespace pageprep::detail

namespace {

int32_t estimate_gray(const image_record& image, int32_t threshold, const page_quad& quad, double* angle,
                      int32_t* confidence) {
  const int32_t W = image.width, H = image.height;
  content_event_lists vertical, horizontal;
  if (init_lists(&vertical, W / 4, H / 4) < 0 || init_lists(&horizontal, H / 4, W / 4) < 0) return -1;
  const bool gray = image.bits_per_pixel == 8;
  const int32_t channels = gray ? 1 : 3;
  const int32_t stride = gray ? 1 : std::max(3, image.samples_per_pixel);
  const int32_t T = 16 * threshold;
  // Sums of the previous band per half-column and channel; -1 is none.
  std::vector<int32_t> previous;
  try {
    previous.assign(static_cast<size_t>(W / 4 + 2) * 3, -1);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  BandEvents events;
  // Colour bands sum their four rows byte by byte first (a pass the
  // compiler vectorises), then each channel's half blocks from those.
  std::vector<uint16_t> column_sums;
  std::vector<int32_t> halves;
  try {
    if (!gray) column_sums.resize(static_cast<size_t>(W + 8) * static_cast<size_t>(stride));
    halves.resize(static_cast<size_t>(W / 4 + 2) * channels);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const double a0 = for_each_band(image, quad, std::max(0, W - 8), [&](int32_t y, int32_t xl, int32_t xr) {
    events.clear();
    const int32_t last_block = image.samples_per_pixel == 4 ? xr / 8 - 1 : xr / 8;
    const int32_t first_block = xl / 8;
    if (last_block >= first_block) {
      band_half_sums(image, y, first_block, last_block, stride, &column_sums, halves.data());
      if (gray) {
        scan_blocks<1>(halves.data(), first_block, last_block, T, previous.data(), &events);
      } else {
        scan_blocks<3>(halves.data(), first_block, last_block, T, previous.data(), &events);
      }
    }
    events.record(y / 4, &vertical, &horizontal);
  });
  if (total(vertical) >= 100 || total(horizontal) >= 100) {
    search_content_angle(a0, vertical, horizontal, angle, confidence);
  } else {
    *angle = a0;
    *confidence = 0;
  }
  return 0;
}

int32_t estimate_bitonal(const image_record& image, const page_quad& quad, double* angle, int32_t* confidence) {
  const int32_t W = image.width, H = image.height;
  content_event_lists vertical, horizontal;
  if (init_lists(&vertical, W / 4, H / 4) < 0 || init_lists(&horizontal, H / 4, W / 4) < 0) return -1;
  std::vector<int32_t> previous;
  try {
    previous.assign(static_cast<size_t>(W / 4 + 2), 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const int64_t row_bytes = (int64_t{W} + 7) / 8;
  BandEvents events;
  const double a0 = for_each_band(image, quad, std::max(0, W - 1), [&](int32_t y, int32_t xl, int32_t xr) {
    events.clear();
    int32_t prev_right = 0;
    for (int32_t b = xl / 8; b <= xr / 8 && b < row_bytes; ++b) {
      int32_t L = 0, R = 0;
      for (int32_t r = 0; r < 4; ++r) {
        const uint8_t v = image.rows[y + r][b];
        L += 4 - __builtin_popcount(v >> 4);
        R += 4 - __builtin_popcount(v & 15);
      }
      if (previous[2 * b] > 4 && L < 5) events.vertical.push_back(2 * b);
      if (prev_right > 4 && L < 5) events.horizontal.push_back(2 * b);
      if (previous[2 * b + 1] > 4 && R < 5) events.vertical.push_back(2 * b + 1);
      if (L > 4 && R < 5) events.horizontal.push_back(2 * b + 1);
      previous[2 * b] = L;
      previous[2 * b + 1] = R;
      prev_right = R;
    }
    events.record(y / 4, &vertical, &horizontal);
  });
  if (total(vertical) >= 100 || total(horizontal) >= 100) {
    search_content_angle(a0, vertical, horizontal, angle, confidence);
  } else {
    *angle = a0;
    *confidence = 0;
  }
  return 0;
}

}  // namespace

void record_band_events(int32_t band, const std::vector<int32_t>& vertical, const std::vector<int32_t>& horizontal,
                        content_event_lists* v, content_event_lists* h) {
  for (size_t i = 1; i + 1 < vertical.size(); ++i) v->add(vertical[i], band);
  for (size_t i = 1; i + 1 < horizontal.size(); ++i) h->add(band, horizontal[i]);
}

namespace {

// Smallest and largest entry over all lists (0, -1 when there is none).
void entry_range(const content_event_lists& lists, int32_t* lo, int32_t* hi) {
  *lo = 0;
  *hi = -1;
  bool any = false;
  for (int32_t i = 0; i < lists.list_count; ++i) {
    const int32_t* e = lists.entries.data() + static_cast<size_t>(i) * lists.capacity;
    for (int32_t k = 0; k < lists.counts[i]; ++k) {
      if (!any || e[k] < *lo) *lo = e[k];
      if (!any || e[k] > *hi) *hi = e[k];
      any = true;
    }
  }
}

// The shift of list i under a shear by slope, rounded half away from zero
// (monotone in i).
int64_t shear_shift(int32_t i, double slope) {
  const double raw = i * slope;
  return static_cast<int64_t>(slope > 0 ? raw + 0.5 : raw - 0.5);
}

int64_t sum_of_squares(const int32_t* bins, int32_t count) {
  int64_t score = 0;
  for (int32_t k = 0; k < count; ++k) score += int64_t{bins[k]} * bins[k];
  return score;
}

// The projection score with the entries' range known: when every bin of
// every shift falls inside the table, the per-event test is left out.
int64_t projection_score_in_range(double slope, const content_event_lists& lists, int32_t lo, int32_t hi,
                                  std::vector<int64_t>* scratch) {
  if (!(std::fabs(slope) < 1.0)) return 0;
  const int32_t n = lists.list_count, capacity = lists.capacity;
  const size_t needed = static_cast<size_t>(2) * (n + capacity) + 1;
  if (scratch->size() != needed) scratch->assign(needed, 0);
  int64_t* bins = scratch->data();
  const int64_t size = static_cast<int64_t>(needed);
  auto shift_of = [&](int32_t i) { return shear_shift(i, slope); };
  // The shifts run monotonically from 0 (list 0) to that of the last list:
  // only bins [lo + least, hi + most] (+ n) can be reached. Those are
  // cleared and summed; the others are neither written nor read.
  const int64_t last_shift = n > 0 ? shift_of(n - 1) : 0;
  const int64_t from = std::max<int64_t>(0, int64_t{lo} + std::min<int64_t>(0, last_shift) + n);
  const int64_t to = std::min<int64_t>(size - 1, int64_t{hi} + std::max<int64_t>(0, last_shift) + n);
  if (from > to) return 0;
  std::fill(bins + from, bins + to + 1, 0);
  // |shift| <= n, so bins lie in [lo, hi + 2 n].
  const bool inside = lo >= 0 && int64_t{hi} + 2 * int64_t{n} < size;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t shift = shift_of(i);
    const int32_t* e = lists.entries.data() + static_cast<size_t>(i) * capacity;
    const int32_t count = lists.counts[i];
    if (inside) {
      int64_t* at = bins + shift + n;
      for (int32_t k = 0; k < count; ++k) ++at[e[k]];
    } else {
      for (int32_t k = 0; k < count; ++k) {
        const int64_t bin = e[k] + shift + n;
        if (bin >= 0 && bin < size) ++bins[bin];
      }
    }
  }
  int64_t score = 0;
  for (int64_t k = from; k <= to; ++k) score += bins[k] * bins[k];
  return score;
}

// The lists' entries packed one after another. An estimate's lists are
// sized for the worst page (a page-sized block each) but hold a few dozen
// entries per list, so scoring straight from them touches a fresh page of
// memory per list for every candidate angle; packed, the events of one kind
// fit in the second-level cache.
struct packed_lists {
  int32_t list_count = 0;
  int32_t capacity = 0;
  std::vector<uint16_t> entries;  // values below the capacity, at most 65536
  std::vector<int32_t> starts;  // list i is entries[starts[i] .. starts[i + 1])
};

// 0, or -1 without memory. The entries must lie in [0, kPackedMost).
int32_t pack_lists(const content_event_lists& l, packed_lists* p) {
  p->list_count = l.list_count;
  p->capacity = l.capacity;
  try {
    p->starts.assign(static_cast<size_t>(l.list_count) + 1, 0);
    p->entries.reserve(static_cast<size_t>(total(l)));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (int32_t i = 0; i < l.list_count; ++i) {
    const int32_t* e = l.entries.data() + static_cast<size_t>(i) * l.capacity;
    for (int32_t k = 0; k < l.counts[i]; ++k) p->entries.push_back(static_cast<uint16_t>(e[k]));
    p->starts[static_cast<size_t>(i) + 1] = static_cast<int32_t>(p->entries.size());
  }
  return 0;
}

// The projection score of packed lists whose entries all lie in [0,
// capacity): the same bins as projection_score_in_range, counted in 32 bits
// (a bin holds at most every event once) over the bins a shift can reach.
int64_t packed_projection_score(double slope, const packed_lists& p, std::vector<int32_t>* bins) {
  if (!(std::fabs(slope) < 1.0) || p.list_count == 0) return 0;
  auto shift_of = [&](int32_t i) { return static_cast<int32_t>(shear_shift(i, slope)); };
  const int32_t last_shift = shift_of(p.list_count - 1);
  const int32_t least = std::min(0, last_shift);
  bins->assign(static_cast<size_t>(p.capacity) + std::abs(last_shift), 0);
  // Neighbouring lists of one shift are one stretch of the packed entries,
  // counted in one loop (16-bit entries, which the 32-bit bin increments
  // cannot alias, so the loop keeps its loads in flight).
  const uint16_t* e = p.entries.data();
  for (int32_t i = 0; i < p.list_count;) {
    const int32_t shift = shift_of(i);
    int32_t j = i + 1;
    while (j < p.list_count && shift_of(j) == shift) ++j;
    int32_t* at = bins->data() + (shift - least);
    const uint16_t* end = e + p.starts[j];
    for (const uint16_t* k = e + p.starts[i]; k < end; ++k) ++at[*k];
    i = j;
  }
  return sum_of_squares(bins->data(), static_cast<int32_t>(bins->size()));
}

bool packable(int32_t lo, int32_t hi, const content_event_lists& l) {
  return lo >= 0 && hi < std::min(l.capacity, kPackedMost);
}

}  // namespace

int64_t pageprep::detail::packed_projection_score(double slope, const content_event_lists& lists) {
  int32_t lo = 0, hi = -1;
  entry_range(lists, &lo, &hi);
  packed_lists packed;
  std::vector<int32_t> bins;
  if (!packable(lo, hi, lists) || pack_lists(lists, &packed) < 0) return -1;
  return packed_projection_score(slope, packed, &bins);
}

int64_t projection_score(double slope, const content_event_lists& lists, std::vector<int64_t>* scratch) {
  int32_t lo = 0, hi = -1;
  entry_range(lists, &lo, &hi);
  return projection_score_in_range(slope, lists, lo, hi, scratch);
}

void search_content_angle(double a0, const content_event_lists& vertical, const content_event_lists& horizontal,
                          double* angle, int32_t* confidence) {
  std::vector<int64_t> scratch;
  std::vector<int32_t> bins;
  int32_t v_lo = 0, v_hi = -1, h_lo = 0, h_hi = -1;
  entry_range(vertical, &v_lo, &v_hi);
  entry_range(horizontal, &h_lo, &h_hi);
  // The estimate's own entries lie in [0, capacity) (a band or half-column
  // index, far below 65536); other lists take the general form.
  packed_lists v_packed, h_packed;
  const bool packed = packable(v_lo, v_hi, vertical) && packable(h_lo, h_hi, horizontal) &&
                      pack_lists(vertical, &v_packed) == 0 && pack_lists(horizontal, &h_packed) == 0;
  auto score = [&](int32_t k) {
    const double t = (k / 10.0 - a0) * pageprep::kPagePi / 180.0;
    if (packed) return packed_projection_score(std::tan(t), v_packed, &bins) +
                       packed_projection_score(std::tan(-t), h_packed, &bins);
    return projection_score_in_range(std::tan(t), vertical, v_lo, v_hi, &scratch) +
           projection_score_in_range(std::tan(-t), horizontal, h_lo, h_hi, &scratch);
  };
  std::vector<int64_t> table(kTable, -1);
  const int32_t k_lo = std::max(-kRange, static_cast<int32_t>(10 * (a0 - 44)));
  const int32_t k_hi = std::min(kRange, static_cast<int32_t>(10 * (a0 + 44)));
  for (int32_t k = k_lo; k <= k_hi; k += 5) table[k + kRange] = score(k);
  int32_t i1 = 0;
  for (int32_t i = 1; i < kTable; ++i) {
    if (table[i] > table[i1]) i1 = i;
  }
  int32_t i2 = i1 == 0 ? 5 : 0;
  for (int32_t i = 0; i < kTable; ++i) {
    if (i != i1 && table[i] > table[i2]) i2 = i;
  }
  const int32_t fine_lo = std::max(k_lo, std::min(i1, i2) - 205), fine_hi = std::min(k_hi, std::max(i1, i2) - 195);
  for (int32_t k = fine_lo; k <= fine_hi; ++k) {
    if (table[k + kRange] < 0) table[k + kRange] = score(k);
  }
  int32_t b = std::clamp(fine_lo, -kRange, kRange) + kRange;
  for (int32_t k = fine_lo; k <= fine_hi; ++k) {
    if (table[k + kRange] > table[b]) b = k + kRange;
  }
  const int32_t kb = b - kRange;
  const double y0 = static_cast<double>(table[b]);
  // The neighbours outside the range are computed, not stored.
  const double ym = kb == k_lo || b == 0 ? static_cast<double>(score(kb - 1)) : static_cast<double>(table[b - 1]);
  const double yp = kb == k_hi || b == kTable - 1 ? static_cast<double>(score(kb + 1)) : static_cast<double>(table[b + 1]);
  const double den = ym - 2 * y0 + yp;
  const double p = den != 0.0 ? kb + (ym - yp) * 0.5 / den : kb;
  *angle = std::isfinite(p) ? a0 - p / 10.0 : a0 - kb / 10.0;
  if (y0 <= 0) {
    *confidence = 0;
    return;
  }
  int64_t secondary = *std::min_element(table.begin(), table.end());
  if (b < 390) {
    int32_t i = b + 10;
    while (i < kTable && !(table[i] > table[i - 1])) ++i;
    for (; i < kTable; ++i) secondary = std::max(secondary, table[i]);
  }
  if (b > 10) {
    int32_t i = b - 10;
    while (i >= 0 && !(table[i] > table[i + 1])) --i;
    for (; i >= 0; --i) secondary = std::max(secondary, table[i]);
  }
  *confidence = static_cast<int32_t>(std::min(100.0, 150.0 * (y0 - static_cast<double>(secondary)) / y0));
}

int32_t estimate_content_skew(const image_record& image, int32_t thr_alt_edge, const page_quad& quad,
                              page_skew_result* skew) {
  skew->alt_angle = skew->angle;
  skew->alt_confidence = 0;
  double angle = 0.0;
  int32_t confidence = 0;
  const int32_t r = image.bits_per_pixel > 1 ? estimate_gray(image, thr_alt_edge, quad, &angle, &confidence)
                                             : estimate_bitonal(image, quad, &angle, &confidence);
  if (r == 0) {
    skew->alt_angle = angle;
    skew->alt_confidence = confidence;
  }
  return r;
}
