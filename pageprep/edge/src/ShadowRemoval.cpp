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

namespace {

/*---------------------------------------------------------------------*
 *                  The walk record and its stages                     *
 *---------------------------------------------------------------------*/

// What the stages of remove_shadows share: the settings, the image and its
// background, the sides asked for, the jump that counts as the page edge,
// the reach of the walk and the side lines (x = aL * y + c for the left and
// right sides, y = aT * x + c for the top and bottom).
struct shadow_walk {
  const page_detect_settings* s = nullptr;
  const image_record* image = nullptr;
  const bkg_channel_stats* stats = nullptr;
  int32_t switches[4] = {};
  int32_t W = 0, H = 0, C = 0;
  int32_t J = 0;     // the jump limit
  int32_t R = 0;     // how far into the page a walk goes, in pixels
  int32_t step = 1;  // the walk's step
  page_quad inner{};
  double aL = 0.0, aT = 0.0;
  double c[4] = {};
};

// One side's direction: which coordinate moves, which way is into the page.
struct side_frame {
  bool vertical;  // the coordinate moved is x
  int dir;        // +1 or -1, into the page
  double a;
  int32_t limit;
};

side_frame frame_of(const shadow_walk& w, int side) {
  const bool vertical = side < 2;
  return {vertical, (side == 0 || side == 2) ? 1 : -1, vertical ? w.aL : w.aT, vertical ? w.W : w.H};
}

// The record for a walk over the sides of q, false when there is nothing
// to do (no side asked for, an image the walk cannot read, a quad that is
// not finite or has no extent).
bool plan_shadow_walk(const page_detect_settings& s, const image_record& image, const bkg_channel_stats& stats,
                      const page_quad& q, shadow_walk* w) {
  if (image.bits_per_pixel != 8 && image.bits_per_pixel != 24) return false;
  if (image.rows == nullptr || image.width < 8 || image.height < 4) return false;
  const int32_t switches[4] = {s.Remove_Shadows_Left, s.Remove_Shadows_Right, s.Remove_Shadows_Top,
                               s.Remove_Shadows_Bottom};
  if (!switches[0] && !switches[1] && !switches[2] && !switches[3]) return false;
  const double dyl = q.bl.y - q.tl.y, dxt = q.tr.x - q.tl.x;
  const double corners[8] = {q.tl.x, q.tl.y, q.tr.x, q.tr.y, q.bl.x, q.bl.y, q.br.x, q.br.y};
  for (double v : corners) {
    if (!std::isfinite(v)) return false;
  }
  if (dyl == 0.0 || dxt == 0.0) return false;  // degenerate: nothing to walk along
  w->s = &s;
  w->image = &image;
  w->stats = &stats;
  std::copy(switches, switches + 4, w->switches);
  w->W = image.width, w->H = image.height;
  w->C = image.bits_per_pixel / 8;
  const int32_t g = w->C == 3
                        ? (7 * stats.channel[1].median + 2 * stats.channel[2].median + stats.channel[0].median) / 10
                        : stats.channel[0].median;
  w->J = shadow_jump_limit(s.Shadow_Diff, g);
  w->R = static_cast<int32_t>(std::clamp<int64_t>(int64_t{image.x_dpi} * s.Shadow_Dist / 200, 0, w->W + w->H));
  w->step = std::max(1, s.Shadow_Step);
  w->inner = q;
  shrink_quad(w->R, &w->inner);
  w->aL = (q.bl.x - q.tl.x) / dyl, w->aT = (q.tr.y - q.tl.y) / dxt;
  const double c[4] = {q.tl.x - w->aL * q.tl.y, q.tr.x - w->aL * q.tr.y, q.tl.y - w->aT * q.tl.x,
                       q.bl.y - w->aT * q.bl.x};
  std::copy(c, c + 4, w->c);
  return true;
}

// Whether (x, y) lies inside the offsets and along the inner quad's side.
bool in_band(const shadow_walk& w, int side, double x, double y) {
  const page_detect_settings& s = *w.s;
  switch (side) {
    case 0: return s.offsets.left < x && w.inner.tl.y < y && y < w.inner.bl.y;
    case 1: return x < w.W - s.offsets.right && w.inner.tr.y < y && y < w.inner.br.y;
    case 2: return s.offsets.top < y && w.inner.tl.x < x && x < w.inner.tr.x;
    default: return y < w.H - s.offsets.bottom && w.inner.bl.x < x && x < w.inner.br.x;
  }
}

// Where the walk from one point into the page found its largest jump.
struct point_walk {
  bool past_end;  // the point lies beyond the walk's reach already
  int32_t position;
  int32_t best_jump;
};

// Stage 1 for one point: walks from the point into the page in steps,
// comparing each window's medians with the previous one's, and stops at a
// jump above the limit or, as the side's switch asks, at paper brighter or
// darker than the background.
point_walk walk_into_page(const shadow_walk& w, int side, const fit_point& pt) {
  const side_frame f = frame_of(w, side);
  const int32_t xi = static_cast<int32_t>(pt.x), yi = static_cast<int32_t>(pt.y);
  const int32_t pos = f.vertical ? xi : yi, along = f.vertical ? yi : xi;
  const int32_t line = static_cast<int32_t>(f.a * (f.vertical ? pt.y : pt.x) + w.c[side]);
  const int32_t end = f.dir > 0 ? std::min(f.limit - (f.vertical ? 3 : 1), line + w.R)
                                : std::max(f.vertical ? 3 : 1, line - w.R);
  if (f.dir > 0 ? pos >= end : pos <= end) return {true, pos, -1};
  const bkg_channel_stats& stats = *w.stats;
  int32_t ref[3] = {stats.channel[0].median, stats.channel[1].median, stats.channel[2].median};
  const int32_t margin = f.vertical ? 3 : 1;
  const bool outside_ok = f.dir > 0 ? pos >= w.step + margin : pos < f.limit - w.step - margin;
  auto at = [&](int32_t p, int32_t out[3]) {
    if (f.vertical) {
      window_medians(*w.image, p, along, w.C, out);
    } else {
      window_medians(*w.image, along, p, w.C, out);
    }
  };
  if (outside_ok) at(pos - f.dir * w.step, ref);
  int32_t previous[3] = {ref[0], ref[1], ref[2]};
  int32_t best = -1, p = pos;
  for (int32_t x = pos; f.dir > 0 ? x < end : x > end; x += f.dir * w.step) {
    int32_t m[3] = {};
    at(x, m);
    int32_t jump = 0;
    bool above = false, below = false;
    for (int ch = 0; ch < w.C; ++ch) {
      jump = std::max(jump, std::abs(m[ch] - previous[ch]));
      previous[ch] = m[ch];
      above = above || m[ch] > ref[ch] + 8;
      below = below || m[ch] < ref[ch] - 8;
    }
    if (jump > best) {
      best = jump;
      p = x;
      if (jump > w.J) break;
    }
    if ((w.switches[side] == 1 && above) || (w.switches[side] == 2 && below)) break;
  }
  return {false, p, best};
}

// Stage 1 for a side: moves each traced point to its walk's jump when the
// jump is strong or the point is a found one in the band, and flags it
// (255 taken, 128 taken at a strong jump). Returns the points taken; *e is
// the innermost line offset of the moved points.
int32_t move_side_points(const shadow_walk& w, int side, edge_point_list& list, std::vector<uint8_t>& flag, double* e) {
  const side_frame f = frame_of(w, side);
  *e = f.dir > 0 ? kFar : -kFar;
  int32_t taken = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    fit_point& pt = list.points[i];
    if (pt.tag < 2 || !std::isfinite(pt.x) || !std::isfinite(pt.y)) continue;
    const int32_t along = f.vertical ? static_cast<int32_t>(pt.y) : static_cast<int32_t>(pt.x);
    const point_walk walk = walk_into_page(w, side, pt);
    if (walk.past_end) {
      flag[i] = 255;
      ++taken;
      continue;
    }
    const bool strong = walk.best_jump > w.J;
    if ((pt.tag > 2 && in_band(w, side, pt.x, pt.y)) || strong) {
      (f.vertical ? pt.x : pt.y) = walk.position;
      const double d = walk.position - f.a * along;
      *e = f.dir > 0 ? std::min(*e, d) : std::max(*e, d);
      flag[i] = strong ? 128 : 255;
      ++taken;
    }
  }
  return taken;
}

// Stage 2: a taken point that stands out by more than 3 pixels from both
// neighbours outward is moved in to the nearer of them; returns the side's
// new line offset, the innermost of its taken points.
double straighten_side(const shadow_walk& w, int side, edge_point_list& list, const std::vector<uint8_t>& flag,
                       std::vector<double>& shift) {
  const side_frame f = frame_of(w, side);
  std::fill(shift.begin(), shift.end(), 0.0);
  auto d_of = [&](int32_t i) {
    const fit_point& pt = list.points[i];
    return f.vertical ? pt.x - w.aL * pt.y : pt.y - w.aT * pt.x;
  };
  int32_t ia = -1, ib = -1;
  for (int32_t i = 0; i < list.count; ++i) {
    if (flag[i] == 0) continue;
    if (ia >= 0 && ib >= 0 && flag[i] != 128) {
      const double da = d_of(ia), db = d_of(ib), dc = d_of(i);
      if (f.dir > 0 && da - db > 3.0 && dc - db > 3.0) shift[ib] = std::min(da, dc) - db;
      if (f.dir < 0 && db - da > 3.0 && db - dc > 3.0) shift[ib] = db - std::max(da, dc);
    }
    ia = ib;
    ib = i;
  }
  double line = f.dir > 0 ? kFar : -kFar;
  for (int32_t i = 0; i < list.count; ++i) {
    if (flag[i] == 0) continue;
    fit_point& pt = list.points[i];
    (f.vertical ? pt.x : pt.y) += f.dir * shift[i];
    line = f.dir > 0 ? std::min(line, d_of(i)) : std::max(line, d_of(i));
  }
  return line;
}

// Stage 3: the points of the sides asked for that were not found ones in
// the band are kept inside the band of the four side lines.
void clamp_sides(const shadow_walk& w, page_edge_state* edges) {
  for (int side = 0; side < 4; ++side) {
    if (w.switches[side] == 0) continue;
    edge_point_list& list = list_of(edges, side);
    for (int32_t i = 0; i < list.count; ++i) {
      fit_point& pt = list.points[i];
      if (pt.tag <= 2 || !in_band(w, side, pt.x, pt.y)) {
        clamp_point_to_band(&pt, w.aT, w.aL, w.c[0], w.c[1], w.c[2], w.c[3]);
      }
    }
  }
}

}  // namespace

int32_t remove_shadows(const page_detect_settings& s, const image_record& image, const bkg_channel_stats& stats,
                       const page_quad& q, page_edge_state* edges) {
  shadow_walk w;
  if (!plan_shadow_walk(s, image, stats, q, &w)) return 0;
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
  for (int side = 0; side < 4; ++side) {
    if (w.switches[side] == 0) continue;
    edge_point_list& list = list_of(edges, side);
    double e = 0.0;
    const int32_t taken = move_side_points(w, side, list, flags[side], &e);
    const bool accepted = (frame_of(w, side).dir > 0 ? e < kFar - 1 : e > -kFar + 1) &&
                          taken > s.Shadow_Min_Side_Count &&
                          taken > int64_t{list.count} * s.Shadow_Min_Edge_Perc / 100;
    if (!accepted) continue;
    w.c[side] = straighten_side(w, side, list, flags[side], shift);
  }
  clamp_sides(w, edges);
  return 0;
}
