// Shadow removal; see ShadowRemoval.h.
#include "pageprep/ShadowRemoval.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "pageprep/NumericGeometry.h"

namespace {

constexpr double kFar = 100000.0;

edge_point_list& list_of(page_edge_state* e, int side) {
  return side == 0 ? e->left : side == 1 ? e->right : side == 2 ? e->top : e->bottom;
}

// Window medians of the 3 x 7 window centred at (x, y); a window that would
// reach outside the image is moved inside.
void window_medians(const image_record& image, int32_t x, int32_t y, int32_t channels, int32_t out[3]) {
  x = std::clamp(x, 3, std::max(3, image.width - 4));
  y = std::clamp(y, 1, std::max(1, image.height - 2));
  const int32_t spp = channels == 1 ? 1 : std::max(3, image.samples_per_pixel);
  const int64_t at = static_cast<int64_t>(x - 3) * spp;
  bkg_channel_stats w{};
  measure_window_stats(image.rows[y - 1] + at, image.rows[y] + at, image.rows[y + 1] + at, spp == 1 ? 1 : spp, &w);
  for (int c = 0; c < channels; ++c) out[c] = w.channel[c].median;
}

}  // namespace

int32_t shadow_jump_limit(int32_t shadow_diff, int32_t g) {
  return std::min(2 * shadow_diff, shadow_diff + std::max(0, 232 - g));
}

void clamp_point_to_band(fit_point* p, double aT, double aL, double cL, double cR, double cT, double cB) {
  p->x = std::max(p->x, aL * p->y + cL);
  p->x = std::min(p->x, aL * p->y + cR);
  p->y = std::max(p->y, aT * p->x + cT);
  p->y = std::min(p->y, aT * p->x + cB);
}

int32_t remove_shadows(const page_detect_settings& s, const image_record& image, const bkg_channel_stats& stats,
                       const page_quad& q, page_edge_state* edges) {
  if (image.bits_per_pixel != 8 && image.bits_per_pixel != 24) return 0;
  if (image.rows == nullptr || image.width < 8 || image.height < 4) return 0;
  const int32_t switches[4] = {s.Remove_Shadows_Left, s.Remove_Shadows_Right, s.Remove_Shadows_Top,
                               s.Remove_Shadows_Bottom};
  if (!switches[0] && !switches[1] && !switches[2] && !switches[3]) return 0;
  const double dyl = q.bl.y - q.tl.y, dxt = q.tr.x - q.tl.x;
  const double corners[8] = {q.tl.x, q.tl.y, q.tr.x, q.tr.y, q.bl.x, q.bl.y, q.br.x, q.br.y};
  for (double v : corners) {
    if (!std::isfinite(v)) return 0;
  }
  if (dyl == 0.0 || dxt == 0.0) return 0;  // degenerate: nothing to walk along
  const int32_t W = image.width, H = image.height;
  const int32_t C = image.bits_per_pixel / 8;
  const int32_t g = C == 3 ? (7 * stats.channel[1].median + 2 * stats.channel[2].median + stats.channel[0].median) / 10
                           : stats.channel[0].median;
  const int32_t J = shadow_jump_limit(s.Shadow_Diff, g);
  const int32_t R = static_cast<int32_t>(std::clamp<int64_t>(int64_t{image.x_dpi} * s.Shadow_Dist / 200, 0, W + H));
  const int32_t step = std::max(1, s.Shadow_Step);
  page_quad inner = q;
  shrink_quad(R, &inner);
  const double aL = (q.bl.x - q.tl.x) / dyl, aT = (q.tr.y - q.tl.y) / dxt;
  double c[4] = {q.tl.x - aL * q.tl.y, q.tr.x - aL * q.tr.y, q.tl.y - aT * q.tl.x, q.bl.y - aT * q.bl.x};
  size_t largest = 0;
  for (int k = 0; k < 4; ++k) largest = std::max(largest, static_cast<size_t>(std::max(0, list_of(edges, k).count)));
  std::vector<uint8_t> flags[4];
  std::vector<double> shift;
  try {
    for (int k = 0; k < 4; ++k) flags[k].assign(static_cast<size_t>(std::max(0, list_of(edges, k).count)), 0);
    shift.assign(largest, 0.0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  auto in_band = [&](int side, double x, double y) {
    switch (side) {
      case 0: return s.offsets.left < x && inner.tl.y < y && y < inner.bl.y;
      case 1: return x < W - s.offsets.right && inner.tr.y < y && y < inner.br.y;
      case 2: return s.offsets.top < y && inner.tl.x < x && x < inner.tr.x;
      default: return y < H - s.offsets.bottom && inner.bl.x < x && x < inner.br.x;
    }
  };
  for (int side = 0; side < 4; ++side) {
    if (switches[side] == 0) continue;
    const bool vertical = side < 2;              // the coordinate moved is x
    const int dir = (side == 0 || side == 2) ? 1 : -1;  // into the page
    const double a = vertical ? aL : aT;
    const int32_t limit = vertical ? W : H;
    edge_point_list& list = list_of(edges, side);
    std::vector<uint8_t>& flag = flags[side];
    double e = dir > 0 ? kFar : -kFar;
    int32_t taken = 0;
    for (int32_t i = 0; i < list.count; ++i) {
      fit_point& pt = list.points[i];
      if (pt.tag < 2 || !std::isfinite(pt.x) || !std::isfinite(pt.y)) continue;
      const int32_t xi = static_cast<int32_t>(pt.x), yi = static_cast<int32_t>(pt.y);
      const int32_t pos = vertical ? xi : yi, along = vertical ? yi : xi;
      const int32_t line = static_cast<int32_t>(a * (vertical ? pt.y : pt.x) + c[side]);
      const int32_t end = dir > 0 ? std::min(limit - (vertical ? 3 : 1), line + R)
                                  : std::max(vertical ? 3 : 1, line - R);
      if (dir > 0 ? pos >= end : pos <= end) {
        flag[i] = 255;
        ++taken;
        continue;
      }
      int32_t ref[3] = {stats.channel[0].median, stats.channel[1].median, stats.channel[2].median};
      const int32_t margin = vertical ? 3 : 1;
      const bool outside_ok = dir > 0 ? pos >= step + margin : pos < limit - step - margin;
      auto at = [&](int32_t p, int32_t out[3]) {
        if (vertical) {
          window_medians(image, p, along, C, out);
        } else {
          window_medians(image, along, p, C, out);
        }
      };
      if (outside_ok) at(pos - dir * step, ref);
      int32_t previous[3] = {ref[0], ref[1], ref[2]};
      int32_t best = -1, p = pos;
      for (int32_t x = pos; dir > 0 ? x < end : x > end; x += dir * step) {
        int32_t m[3] = {};
        at(x, m);
        int32_t jump = 0;
        bool above = false, below = false;
        for (int ch = 0; ch < C; ++ch) {
          jump = std::max(jump, std::abs(m[ch] - previous[ch]));
          previous[ch] = m[ch];
          above = above || m[ch] > ref[ch] + 8;
          below = below || m[ch] < ref[ch] - 8;
        }
        if (jump > best) {
          best = jump;
          p = x;
          if (jump > J) break;
        }
        if ((switches[side] == 1 && above) || (switches[side] == 2 && below)) break;
      }
      const bool strong = best > J;
      if ((pt.tag > 2 && in_band(side, pt.x, pt.y)) || strong) {
        (vertical ? pt.x : pt.y) = p;
        const double d = p - a * along;
        e = dir > 0 ? std::min(e, d) : std::max(e, d);
        flag[i] = strong ? 128 : 255;
        ++taken;
      }
    }
    const bool accepted = (dir > 0 ? e < kFar - 1 : e > -kFar + 1) && taken > s.Shadow_Min_Side_Count &&
                          taken > int64_t{list.count} * s.Shadow_Min_Edge_Perc / 100;
    if (!accepted) continue;
    std::fill(shift.begin(), shift.end(), 0.0);
    auto d_of = [&](int32_t i) {
      const fit_point& pt = list.points[i];
      return vertical ? pt.x - aL * pt.y : pt.y - aT * pt.x;
    };
    int32_t ia = -1, ib = -1;
    for (int32_t i = 0; i < list.count; ++i) {
      if (flag[i] == 0) continue;
      if (ia >= 0 && ib >= 0 && flag[i] != 128) {
        const double da = d_of(ia), db = d_of(ib), dc = d_of(i);
        if (dir > 0 && da - db > 3.0 && dc - db > 3.0) shift[ib] = std::min(da, dc) - db;
        if (dir < 0 && db - da > 3.0 && db - dc > 3.0) shift[ib] = db - std::max(da, dc);
      }
      ia = ib;
      ib = i;
    }
    double line = dir > 0 ? kFar : -kFar;
    for (int32_t i = 0; i < list.count; ++i) {
      if (flag[i] == 0) continue;
      fit_point& pt = list.points[i];
      (vertical ? pt.x : pt.y) += dir * shift[i];
      line = dir > 0 ? std::min(line, d_of(i)) : std::max(line, d_of(i));
    }
    c[side] = line;
  }
  for (int side = 0; side < 4; ++side) {
    if (switches[side] == 0) continue;
    edge_point_list& list = list_of(edges, side);
    for (int32_t i = 0; i < list.count; ++i) {
      fit_point& pt = list.points[i];
      if (pt.tag <= 2 || !in_band(side, pt.x, pt.y)) clamp_point_to_band(&pt, aT, aL, c[0], c[1], c[2], c[3]);
    }
  }
  return 0;
}
