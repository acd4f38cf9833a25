// Small tab removal; see SmallTabs.h.
#include "pageprep/SmallTabs.h"

#include <algorithm>
#include <cmath>

#include "pageprep/NumericConstants.h"

namespace {

// Hides edge points that belong to small protrusions by making their tags negative; no point is
// moved or removed. Two passes run in order. The first peels sparse outer layers off the left and
// right lists, as far as the top and bottom points reach; the second does the reverse, using the
// points still live after the first. Each pass also hides points of the neighbouring lists that
// lie off their fitted line, then restores those within the final extent of the peeled sides. kFar
// stands in for infinity, so positions must stay within its range.
constexpr double kFar = 999999.0;

// Coordinates in axes turned by the angle whose cosine and sine are c and s: u runs across the
// page and v down it. At angle zero they equal x and y.
struct Frame {
  double c, s;
  double u(const fit_point& p) const { return p.x * c + p.y * s; }
  double v(const fit_point& p) const { return p.y * c - p.x * s; }
};

// Hiding maps a tag to hide_base - tag, which is negative for tags from 0 up, so the sign alone
// tells whether a point still counts.
bool live(const fit_point& p) { return p.tag >= 0; }

// Clamps both ends before measuring, so only the part within [lo, hi] counts; lo must not exceed
// hi. From 100 to 1100 with limits 0 and 1000 and step 10, the span is 900 and the result 89.
int32_t expected_points(double from, double to, double lo, double hi, int32_t step) {
  const int64_t span = static_cast<int64_t>(std::clamp(to, lo, hi) - std::clamp(from, lo, hi));
  return static_cast<int32_t>(span / std::max(step, 1) - 1);
}

// Peels layers off one side. coord gives the point's position across the
// side; `low` peels from the smallest value (left, top), else from the
// largest; `beyond` says whether a layer at m lies outside the neighbours.
template <typename Coord, typename Beyond>
void peel(edge_point_list* list, int32_t n_exp, double t, int32_t hide_base, bool low, Coord coord, Beyond beyond) {
  int32_t p0 = -1, p = 0;
  for (;;) {
    double m = low ? kFar : -kFar;
    for (int32_t i = 0; i < list->count; ++i) {
      if (live(list->points[i])) m = low ? std::min(m, coord(list->points[i])) : std::max(m, coord(list->points[i]));
    }
    int32_t n_in = 0, n_border = 0;
    for (int32_t i = 0; i < list->count; ++i) {
      const fit_point& q = list->points[i];
      const bool in_layer = live(q) && std::fabs(coord(q) - m) < t;
      if (in_layer) ++n_in;
      // Points tagged 2 outside the layer reduce the number of points the layer could be expected
      // to hold.
      if (q.tag == 2 && !in_layer) ++n_border;
    }
    const int32_t room = n_exp - n_border;
    // With n_exp 89 and n_border 9, room is 80: two points give 2 percent and may be peeled, three
    // give 3 and stop the loop. A room below 3 counts as full, which also avoids dividing by zero.
    p = room < 3 ? 100 : n_in * 100 / room;
    if (p0 < 0) p0 = p;
    // Each further turn has hidden at least one live point, so the loop ends. beyond is called
    // only after the density tests pass, and the callers that record m rely on that.
    if (!(p < 3 && n_in > 0 && beyond(m))) break;
    for (int32_t i = 0; i < list->count; ++i) {
      fit_point& q = list->points[i];
      if (live(q) && std::fabs(coord(q) - m) < t) q.tag = hide_base - q.tag;
    }
  }
  // Peeling stands only if it ended at a layer denser than the first one. Otherwise the hidden
  // points come back; subtracting from hide_base a second time yields the original tag.
  if (p <= p0) {
    for (int32_t i = 0; i < list->count; ++i) {
      fit_point& q = list->points[i];
      if (q.tag <= hide_base && q.tag > hide_base - 100) q.tag = hide_base - q.tag;
    }
  }
}

// Restores the points of `list` hidden by the pass of hide_base whose
// position lies within [lo, hi].
template <typename Coord>
void restore_within(edge_point_list* list, int32_t hide_base, double lo, double hi, Coord coord) {
  for (int32_t i = 0; i < list->count; ++i) {
    fit_point& q = list->points[i];
    if (q.tag < hide_base && q.tag > hide_base - 100) {
      fit_point original = q;
      original.tag = hide_base - q.tag;
      const double v = coord(original);
      if (v >= lo && v <= hi) q.tag = original.tag;
    }
  }
}

}  // namespace

void remove_small_tabs(const page_quad& quad, const rect_fit& rect, page_edge_state* edges, int32_t left,
                       int32_t top, int32_t right, int32_t bottom, const page_skew_result& skew, double t) {
  const double r = skew.angle * pageprep::kPagePi / 180.0;
  const Frame f{std::cos(r), std::sin(r)};
  const double a = rect.slope;
  auto U = [&](const fit_point& p) { return f.u(p); };
  auto V = [&](const fit_point& p) { return f.v(p); };
  // The bases lie 100 apart so that tags 0 to 99 hidden by one pass cannot be mistaken for the
  // other's: tag 2 becomes -102 or -202.
  constexpr int32_t kSideHide = -100, kEndHide = -200;

  // Left and right sides against the extent of the top and bottom edges.
  {
    const int32_t n_exp = expected_points(quad.tl.y, quad.bl.y, top, bottom, edges->step);
    double umin = kFar, umax = -kFar;
    auto bound = [&](edge_point_list* list, bool is_top) {
      for (int32_t i = 0; i < list->count; ++i) {
        fit_point& q = list->points[i];
        if (!live(q)) continue;
        // The fitted line is y = a x + offset. Points beyond it on the outer side pass too; only
        // those t or more towards the page's inside are hidden. If none pass, umin and umax keep
        // their start values and density alone limits the peeling.
        const bool near = is_top ? q.y < a * q.x + rect.top + t : q.y > a * q.x + rect.bottom - t;
        if (near) {
          umin = std::min(umin, U(q));
          umax = std::max(umax, U(q));
        } else {
          q.tag = kSideHide - q.tag;
        }
      }
    };
    bound(&edges->top, true);
    bound(&edges->bottom, false);
    peel(&edges->left, n_exp, t, kSideHide, true, U, [&](double m) { return m < umin; });
    double last_right = -kFar;
    peel(&edges->right, n_exp, t, kSideHide, false, U, [&](double m) {
      last_right = m;
      return m > umax;
    });
    double L = kFar, R = -kFar;
    for (int32_t i = 0; i < edges->left.count; ++i) {
      if (live(edges->left.points[i])) L = std::min(L, U(edges->left.points[i]));
    }
    for (int32_t i = 0; i < edges->right.count; ++i) {
      if (live(edges->right.points[i])) R = std::max(R, U(edges->right.points[i]));
    }
    // last_right is the last layer that passed the density tests, even if it was then peeled, so
    // the restored range can reach past the outermost live right point.
    R = std::max(R, last_right);
    restore_within(&edges->top, kSideHide, L, R, U);
    restore_within(&edges->bottom, kSideHide, L, R, U);
  }
  // Top and bottom sides against the extent of the left and right edges.
  {
    const int32_t n_exp = expected_points(quad.tl.x, quad.tr.x, left, right, edges->step);
    double uL = kFar, uR = -kFar;
    for (int32_t i = 0; i < edges->left.count; ++i) {
      if (live(edges->left.points[i])) uL = std::min(uL, U(edges->left.points[i]));
    }
    for (int32_t i = 0; i < edges->right.count; ++i) {
      if (live(edges->right.points[i])) uR = std::max(uR, U(edges->right.points[i]));
    }
    double vmin = kFar, vmax = -kFar;
    auto bound = [&](edge_point_list* list, bool is_left) {
      for (int32_t i = 0; i < list->count; ++i) {
        fit_point& q = list->points[i];
        if (!live(q)) continue;
        // A point must be near the fitted side and also within t of the outermost live point in u,
        // so inner points do not stretch the v extent.
        const bool near = is_left ? q.x < rect.left - a * q.y + t && U(q) < uL + t
                                  : q.x > rect.right - a * q.y - t && U(q) > uR - t;
        if (near) {
          vmin = std::min(vmin, V(q));
          vmax = std::max(vmax, V(q));
        } else {
          q.tag = kEndHide - q.tag;
        }
      }
    };
    bound(&edges->left, true);
    bound(&edges->right, false);
    peel(&edges->top, n_exp, t, kEndHide, true, V, [&](double m) { return m < vmin; });
    double last_bottom = -kFar;
    peel(&edges->bottom, n_exp, t, kEndHide, false, V, [&](double m) {
      last_bottom = m;
      return m > vmax;
    });
    double T = kFar, B = -kFar;
    for (int32_t i = 0; i < edges->top.count; ++i) {
      if (live(edges->top.points[i])) T = std::min(T, V(edges->top.points[i]));
    }
    for (int32_t i = 0; i < edges->bottom.count; ++i) {
      if (live(edges->bottom.points[i])) B = std::max(B, V(edges->bottom.points[i]));
    }
    B = std::max(B, last_bottom);
    // Only tags of the second pass are matched here, so left and right points peeled in the first
    // pass stay hidden.
    restore_within(&edges->left, kEndHide, T, B, V);
    restore_within(&edges->right, kEndHide, T, B, V);
  }
}
