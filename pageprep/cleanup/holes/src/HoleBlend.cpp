// Blended fill of round punch holes on grey and colour pages: which ring
// colours surround the hole in which directions, whether the hole sits on
// the border between two colours (then each side of a straight line gets
// its own colour), and a pixel-by-pixel blend of the plain colour with
// texture copied from just outside the hole.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pageprep/Fills.h"
#include "pageprep/NumericConstants.h"
#include "pageprep/PunchHoles.h"

// Fills a round hole in place from the colours found on the ring around it. The fill first records
// in which directions each ring colour shows, then classifies the colours from that table, and for
// two separable colours turns the two border angles into a signed line. The pixel loop uses the
// resulting mode, flags and line to choose a plain colour and the texture samples allowed over it.
// Jitter comes from one generator per thread, whose state runs on from hole to hole, so the exact
// pixels depend on the fills done earlier on that thread.
std::minstd_rand& hole_fill_random() {
  thread_local std::minstd_rand generator(12345u);
  return generator;
}

namespace {

constexpr int32_t kDirections = 360;

// Mode 255 means every pair of colours shares enough directions, 0 that some pair does not, and 1
// that a line splits the hole between two colours. A flag of 1 lets a colour serve as texture. In
// mode 1, main is the colour on the arc from a0 to a1, in degrees.
struct ring_classes {
  int32_t flags[kMaxRingColours];
  int32_t mode = 255;
  int32_t main = 0;
  int32_t a0 = 0, a1 = 0;
};

// A fourth sample is neither compared nor written; pixel_bytes still steps over it.
int32_t channels_of(const image_record& image) { return std::min(image.samples_per_pixel, 3); }
int32_t pixel_bytes(const image_record& image) { return image.bits_per_pixel / 8; }

bool matches(int32_t channels, const uint8_t* pixel, const uint8_t* colour) {
  return compare_pixels(channels == 1 ? 1 : 3, pixel, colour, 32) != 3;
}

// present[i * 360 + a]: colour i appears in direction a.
std::vector<uint8_t> ring_presence(const image_record& image, const uint8_t (*colours)[3], int32_t n, int32_t s,
                                   int32_t cx, int32_t cy, int32_t r) {
  std::vector<uint16_t> counts(static_cast<size_t>(kMaxRingColours * kDirections), 0);
  const int32_t channels = channels_of(image), bytes = pixel_bytes(image);
  for (int32_t a = 0; a < kDirections; ++a) {
    const double rad = a * pageprep::kPagePi / 180;
    for (int32_t d = r; d < r + s; ++d) {
      const int32_t x = static_cast<int32_t>(cx + d * std::cos(rad)), y = static_cast<int32_t>(cy - d * std::sin(rad));
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const uint8_t* p = image.rows[y] + static_cast<size_t>(x) * bytes;
      for (int32_t i = 0; i < n; ++i) {
        if (!matches(channels, p, colours[i])) continue;
        // Each match also votes for the s directions on either side, wrapping at 0: with s = 4,
        // direction 0 votes for 356 to 4.
        for (int32_t k = a - s; k <= a + s; ++k) {
          uint16_t& c = counts[static_cast<size_t>(i * kDirections + ((k % kDirections) + kDirections) % kDirections)];
          if (c < 65535) ++c;
        }
      }
    }
  }
  // The divisions truncate: n = 2 and s = 4 give 10 / 3 = 3, so a direction needs at least 4
  // votes. n must not be 0.
  const int32_t presence = ((2 * n + 1) * s / n) / 3;
  std::vector<uint8_t> present(counts.size());
  for (size_t i = 0; i < counts.size(); ++i) present[i] = counts[i] > presence ? 1 : 0;
  return present;
}

ring_classes classify(const std::vector<uint8_t>& present, int32_t n, int32_t co_occurrence) {
  ring_classes rc;
  std::fill(rc.flags, rc.flags + kMaxRingColours, 1);
  auto at = [&](int32_t i, int32_t a) { return present[static_cast<size_t>(i * kDirections + a)] != 0; };
  int32_t seen[kMaxRingColours] = {};
  uint8_t matrix[kMaxRingColours][kMaxRingColours] = {};
  for (int32_t i = 0; i < n; ++i)
    for (int32_t a = 0; a < kDirections; ++a) seen[i] += at(i, a) ? 1 : 0;
  for (int32_t i = 0; i < n; ++i) {
    matrix[i][i] = 1;
    for (int32_t j = i + 1; j < n; ++j) {
      int32_t both = 0;
      for (int32_t a = 0; a < kDirections; ++a) both += (at(i, a) && at(j, a)) ? 1 : 0;
      if (both > co_occurrence * kDirections / 100) matrix[i][j] = matrix[j][i] = 255;
      else rc.mode = 0;
    }
  }
  if (rc.mode == 255) return rc;
  std::fill(rc.flags, rc.flags + kMaxRingColours, 0);
  for (int32_t i = 1; i < n; ++i)
    if (seen[i] > seen[rc.main]) rc.main = i;
  rc.flags[rc.main] = 1;
  // Colours join in index order, and only if they share enough directions with main and with those
  // already accepted, so the flagged set is mutually compatible.
  for (int32_t i = 0; i < n; ++i) {
    if (i == rc.main || matrix[i][rc.main] != 255) continue;
    bool fits = true;
    for (int32_t j = 0; j < n && fits; ++j)
      if (rc.flags[j] == 1 && j != i && matrix[i][j] != 255) fits = false;
    if (fits) rc.flags[i] = 1;
  }
  if (n != 2) return rc;
  std::vector<int32_t> borders;
  // Two turns are scanned so that a run of shared directions crossing 0 is also seen whole: 350 to
  // 370 gives (350 + 371) / 2 = 360, stored as 0.
  for (int32_t a = 0; a < 2 * kDirections;) {
    auto both = [&](int32_t d) { return at(0, d % kDirections) && at(1, d % kDirections); };
    if (!both(a)) {
      ++a;
      continue;
    }
    int32_t b = a;
    while (b < 2 * kDirections && both(b)) ++b;
    borders.push_back(((a + b) / 2) % kDirections);
    if (b >= kDirections) break;
    a = b;
  }
  std::sort(borders.begin(), borders.end());
  int32_t best = -1000000, best_a = 0, best_b = 0, best_both = 0;
  bool any = false;
  for (size_t i = 0; i < borders.size(); ++i)
    for (size_t j = i + 1; j < borders.size(); ++j) {
      const int32_t p = borders[i], q = borders[j];
      int32_t va = 0, vb = 0, vboth = 0;
      for (int32_t d = 0; d < kDirections; ++d) {
        const bool c0 = at(0, d), c1 = at(1, d), inside = p <= d && d < q;
        if (c0 && c1) ++vboth;
        else if ((inside && c0) || (!inside && c1)) ++va;
        else if ((inside && c1) || (!inside && c0)) ++vb;
      }
      // Rewards a clean split. If both colours show at 80 to 99 and 260 to 279, colour 0 alone
      // between them and colour 1 alone elsewhere, borders 90 and 270 give va = 320, vb = 0, vboth
      // = 40 and a score of 280.
      const int32_t score = std::max(va, vb) - vboth - std::min(va, vb);
      if (!any || score > best) {
        any = true;
        best = score, best_a = va, best_b = vb, best_both = vboth;
        rc.a0 = p, rc.a1 = q, rc.main = va <= vb ? 1 : 0;
      }
    }
  if (!any) return rc;
  const bool taken = rc.main == 0 ? (best_a >= 10 && best_a - best_both > 10) : (best_b >= 10 && best_b - best_both > 10);
  if (taken) {
    rc.mode = 1;
    rc.flags[0] = rc.flags[1] = 1;
  }
  return rc;
}

void ring_split_line(int32_t cx, int32_t cy, int32_t r, int32_t a0, int32_t a1, int32_t main, double* A, double* B,
                     double* C) {
  auto pt = [&](double deg, double* x, double* y) {
    *x = cx + r * std::cos(deg * pageprep::kPagePi / 180);
    *y = cy - r * std::sin(deg * pageprep::kPagePi / 180);
  };
  double p0x, p0y, p1x, p1y, mx, my;
  pt(a0, &p0x, &p0y);
  pt(a1, &p1x, &p1y);
  pt((a0 + a1) / 2.0, &mx, &my);
  *A = p1y - p0y, *B = p0x - p1x, *C = p1x * p0y - p1y * p0x;
  const double side = *A * mx + *B * my + *C;
  // The sign is set by the middle of the arc, which belongs to main, so that negative values mean
  // colour 1 and the rest colour 0, as the pixel loop expects.
  if ((main == 1 && side > 0) || (main == 0 && side < 0)) *A = -*A, *B = -*B, *C = -*C;
}

}  // namespace

void fill_round_hole_blended_auto(image_record* image, const uint8_t (*colours)[3], int32_t n, int32_t smooth,
                                  int32_t co_occurrence, int32_t cx, int32_t cy, int32_t diameter, int32_t* mode_out) {
  const int32_t s = std::max(smooth, 1);  // a smoothing distance below 1 would divide by zero in the jitter
  const int32_t r = diameter / 2;
  ring_classes rc;
  std::fill(rc.flags, rc.flags + kMaxRingColours, 0);
  for (int32_t i = 0; i < n; ++i) rc.flags[i] = 1;
  double A = 0, B = 0, C = 0;
  if (n > 1) {
    rc = classify(ring_presence(*image, colours, n, s, cx, cy, r), n, co_occurrence);
    if (rc.mode == 1) ring_split_line(cx, cy, r, rc.a0, rc.a1, rc.main, &A, &B, &C);
  }
  if (mode_out != nullptr) *mode_out = rc.mode;
  const int32_t channels = channels_of(*image), bytes = pixel_bytes(*image);
  std::minstd_rand& random = hole_fill_random();
  const int32_t y_end = std::min(cy + r, image->height - 1);
  for (int32_t y = std::max(cy - r, 0); y <= y_end; ++y) {
    const int32_t dy = y - cy;
    // Rounding the half width keeps q at or below r + 0.5, so the blend weight r + 1 - q stays
    // positive.
    const int32_t half = static_cast<int32_t>(std::sqrt(static_cast<double>(r) * r - static_cast<double>(dy) * dy) + 0.5);
    const int32_t x_end = std::min(cx + half, image->width - 1);
    for (int32_t x = std::max(cx - half, 0); x <= x_end; ++x) {
      bool candidate[kMaxRingColours];
      std::fill(candidate, candidate + kMaxRingColours, true);
      int32_t plain = rc.main;
      if (rc.mode == 1) {
        if (A * x + B * y + C < 0) plain = 1, candidate[0] = false;
        else plain = 0, candidate[1] = false;
      }
      uint8_t* p = image->rows[y] + static_cast<size_t>(x) * bytes;
      // The plain colour goes in first because the centre pixel, samples off the page and samples
      // matching no allowed colour all leave the pixel as it is here.
      for (int32_t c = 0; c < channels; ++c) p[c] = colours[plain][c];
      const int32_t ddx = x - cx;
      const double q = std::sqrt(static_cast<double>(ddx) * ddx + static_cast<double>(dy) * dy);
      if (q <= 0) continue;
      // Projects the pixel along its radius to about r + 1 from the centre; the jitter then moves
      // the sample up to s - 1 further out on each axis.
      const double t = (r + 1) / q;
      const int32_t jx = static_cast<int32_t>(random() % static_cast<uint32_t>(s));
      const int32_t jy = static_cast<int32_t>(random() % static_cast<uint32_t>(s));
      const int32_t px = cx + static_cast<int32_t>(std::lround(t * ddx)) + (ddx > 0 ? jx : -jx);
      const int32_t py = cy + static_cast<int32_t>(std::lround(t * dy)) + (dy > 0 ? jy : -jy);
      if (px < 0 || py < 0 || px >= image->width || py >= image->height) continue;
      const uint8_t* sample = image->rows[py] + static_cast<size_t>(px) * bytes;
      for (int32_t k = 0; k < n; ++k) {
        if (rc.flags[k] != 1 || !candidate[k] || !matches(channels, sample, colours[k])) continue;
        // Texture fades towards the centre: with r = 9, a pixel at q = 5 takes half sample and
        // half colour, one at q = 9 nine tenths sample.
        for (int32_t c = 0; c < channels; ++c)
          p[c] = static_cast<uint8_t>((sample[c] * q + colours[k][c] * (r + 1 - q)) / (r + 1));
        break;
      }
    }
  }
}
