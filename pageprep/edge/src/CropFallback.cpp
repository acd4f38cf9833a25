// The crop-confidence fallback; see CropFallback.h.
#include "pageprep/CropFallback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pageprep/BitonalSideSearch.h"
#include "pageprep/NumericGeometry.h"
#include "pageprep/SideGeometry.h"

namespace {

// Decides whether the detected page quad can stand and, where sides were found with too little
// confidence, feeds extra points into the edge state so that a larger page comes out. The margins
// combine the configured offsets with the uniform border measured at the left and top of the
// image. apply_crop_confidence_fallback then compares each side with its minimum and either leaves
// the quad alone, adds all four margin corners, or adds points just for the failing sides. The
// quad is computed again from the shared edge state, so the points have to be added before that
// call.
int32_t first_channel(const image_record& image, int32_t x, int32_t y) {
  if (image.bits_per_pixel == 1) return ((image.rows[y][x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
  return image.rows[y][static_cast<int64_t>(x) * std::max(1, image.samples_per_pixel)];
}

struct Margins {
  double L, T, xr, yb;
};

// The end point of a failing side: the adjacent side through `corner` and
// `other` followed to the margin line (vertical when `vertical`, at m),
// clipped along it between `near` and `far`. False when no point is taken.
bool end_point(bool vertical, double m, const quad_point& corner, const quad_point& other, double near, double far,
               quad_point* out) {
  const double dx = other.x - corner.x, dy = other.y - corner.y;
  auto y_at = [&](double x) { return corner.y + (x - corner.x) * dy / clamp_away_from_zero(dx); };
  auto x_at = [&](double y) { return corner.x + (y - corner.y) * dx / clamp_away_from_zero(dy); };
  // The second end of a side passes near greater than far; the comparisons then turn round, so one
  // set of rules serves both directions.
  const bool near_low = near < far;
  const double along = vertical ? y_at(m) : x_at(m);
  const double corner_along = vertical ? corner.y : corner.x;
  auto at = [&](double v) {
    return vertical ? quad_point{x_at(v), v} : quad_point{v, y_at(v)};
  };
  // The crossing lies before the corner's own margin, so the point slides along the adjacent side
  // to that margin. With near at 20 and a crossing at 12, the point is taken at 20 and its other
  // coordinate is no longer m.
  if (near_low ? along < near : along > near) {
    *out = at(near);
    return true;
  }
  if (near_low ? along > far : along < far) {
    // Past the far margin, the point is taken only if the corner itself starts more than one pixel
    // short of that margin; otherwise the caller adds nothing for this end.
    if (!(near_low ? corner_along < far - 1 : corner_along > far + 1)) return false;
    *out = at(far);
    return true;
  }
  *out = vertical ? quad_point{m, along} : quad_point{along, m};
  return true;
}

// True when a corner lies more than one pixel inside both margins next to it. With L at 10, an x
// of 11 fails and 11.5 passes. Corners at or beyond a margin get no extension point.
bool inside(const quad_point& p, bool left_hand, bool top_hand, const Margins& g) {
  const bool x_ok = left_hand ? p.x > g.L + 1 : p.x < g.xr - 1;
  const bool y_ok = top_hand ? p.y > g.T + 1 : p.y < g.yb - 1;
  return x_ok && y_ok;
}

void add_failing_side_points(int side, const page_quad& q, const Margins& g, page_edge_state* edges) {
  struct End {
    const quad_point* corner;
    const quad_point* other;
    bool left_hand, top_hand;
  };
  End ends[2];
  bool vertical = side < 2;
  double m = 0, near[2], far[2];
  switch (side) {
    case 0:  // left: TL along TL-TR, BL along BL-BR
      ends[0] = {&q.tl, &q.tr, true, true};
      ends[1] = {&q.bl, &q.br, true, false};
      m = g.L;
      break;
    case 1:
      ends[0] = {&q.tr, &q.tl, false, true};
      ends[1] = {&q.br, &q.bl, false, false};
      m = g.xr;
      break;
    case 2:  // top: TL along TL-BL, TR along TR-BR
      ends[0] = {&q.tl, &q.bl, true, true};
      ends[1] = {&q.tr, &q.br, false, true};
      m = g.T;
      break;
    default:
      ends[0] = {&q.bl, &q.tl, true, false};
      ends[1] = {&q.br, &q.tr, false, false};
      m = g.yb;
      break;
  }
  if (vertical) {
    // Near is the margin on the corner's own side and far the opposite one, hence the swap between
    // the two ends.
    near[0] = g.T, far[0] = g.yb, near[1] = g.yb, far[1] = g.T;
  } else {
    near[0] = g.L, far[0] = g.xr, near[1] = g.xr, far[1] = g.L;
  }
  for (int k = 0; k < 2; ++k) {
    if (!inside(*ends[k].corner, ends[k].left_hand, ends[k].top_hand, g)) continue;
    quad_point p{};
    if (end_point(vertical, m, *ends[k].corner, *ends[k].other, near[k], far[k], &p)) {
      bitonal::add_general_point(edges, p.x, p.y);
    }
  }
}

}  // namespace

// The sign of the cross product tells the side. For a line from (0,0) to (0,10), the point (-1,0)
// gives -10 and so -1. Values within 1e-7 of zero count as on the line.
int32_t side_of_line(const quad_point& p, const quad_point& a, const quad_point& b) {
  const double v = (p.x - a.x) * (b.y - a.y) - (b.x - a.x) * (p.y - a.y);
  if (v > 1e-7) return 1;
  if (v < -1e-7) return -1;
  return 0;
}

// The test point marks the outer side of the line. Entries of keep are only ever cleared, so calls
// for several sides add up; a corner exactly on the line gives 0 and stays when the test point is
// off it.
void drop_corners_outside_side(const quad_point& test, const quad_point corners[4], const quad_point& a,
                               const quad_point& b, int32_t keep[4]) {
  const int32_t side = side_of_line(test, a, b);
  for (int i = 0; i < 4; ++i) {
    if (side_of_line(corners[i], a, b) == side) keep[i] = 0;
  }
}

// On entry the two bands are upper limits; on return each is the index of the first column or row
// with a pixel differing from pixel (0,0) by more than the threshold. If none differs within the
// limit, the limit stands.
void measure_filler_band(const image_record& image, int32_t threshold, int32_t* band_left, int32_t* band_top) {
  if (image.rows == nullptr || image.width <= 0 || image.height <= 0) return;
  const int32_t p0 = first_channel(image, 0, 0);
  auto differs = [&](int32_t x, int32_t y) { return std::abs(first_channel(image, x, y) - p0) > threshold; };
  const int32_t columns = std::min(*band_left, image.width);
  for (int32_t x = 0; x < columns; ++x) {
    bool hit = false;
    for (int32_t y = 0; y < image.height && !hit; ++y) hit = differs(x, y);
    if (hit) {
      *band_left = x;
      break;
    }
  }
  const int32_t rows = std::min(*band_top, image.height);
  for (int32_t y = 0; y < rows; ++y) {
    bool hit = false;
    for (int32_t x = 0; x < image.width && !hit; ++x) hit = differs(x, y);
    if (hit) {
      *band_top = y;
      break;
    }
  }
}

void apply_crop_confidence_fallback(const page_detect_settings& s, const image_record& image, page_skew_result* skew,
                                    page_edge_state* edges, const page_edge_state* other_edges, page_quad* use_page,
                                    int32_t height, int32_t width) {
  const int64_t xd = image.x_dpi, yd = image.y_dpi;
  // Settings count pixels at 200 dpi: 20 becomes 300 * 20 / 200 = 30 at 300 dpi. The product is
  // formed in 64 bits and clamped before narrowing, and negative results become 0.
  auto px = [](int64_t dpi, int32_t v) { return static_cast<int32_t>(std::clamp<int64_t>(dpi * v / 200, 0, INT32_MAX)); };
  int32_t band_left = std::min(px(xd, s.band_left), width), band_top = std::min(px(yd, s.band_top), height);
  measure_filler_band(image, s.filler_variability, &band_left, &band_top);
  const double L = std::max(band_left, px(xd, s.offsets.left)), T = std::max(band_top, px(yd, s.offsets.top));
  const double R = px(xd, s.offsets.right), B = px(yd, s.offsets.bottom);
  const Margins g{L, T, width - R - 1, height - B - 1};
  const quad_point P[4] = {{g.L, g.T}, {g.xr, g.T}, {g.L, g.yb}, {g.xr, g.yb}};
  auto recompute = [&]() { quad_from_angle(s.passthrough_angle, width, height, *edges, other_edges, skew, use_page); };

  // Without any edge, or with cropping off, the page is the whole image less the filler band; the
  // offsets play no part here.
  if ((edges->left.count == 0 && edges->right.count == 0 && edges->top.count == 0 && edges->bottom.count == 0) ||
      s.auto_crop == 0) {
    bitonal::add_general_point(edges, band_left, band_top);
    bitonal::add_general_point(edges, band_left, height - 1);
    bitonal::add_general_point(edges, width - 1, band_top);
    bitonal::add_general_point(edges, width - 1, height - 1);
    recompute();
    return;
  }
  const double angle = std::fabs(skew->angle);
  const double f = std::max(0.0, 5.0 - angle);
  // The closer the page is to straight, the higher the demand; from 5 degrees on, f is 0 and adds
  // nothing. A minimum of 40 at 3 degrees gives 40 + 60 * 4 / 25 = 49.6, so 49; at 0 degrees it
  // would reach 100 and is capped at 65.
  auto raised = [&](int32_t m) {
    if (m <= 0) return m;
    return static_cast<int32_t>(std::min(65.0, m + (100.0 - m) * f * f / 25.0));
  };
  int32_t minimum[4] = {s.min_ok_crop_confidence_left, s.min_ok_crop_confidence_right,
                        raised(s.min_ok_crop_confidence_top), raised(s.min_ok_crop_confidence_bottom)};
  if (s.overscan == 0 && s.min_ok_crop_confidence_top > 0 && angle < s.overscan_angle_thr) {
    // A minimum of 100 against a confidence of 99 makes the top fail whatever was measured. This
    // must come before the confidences are copied below.
    minimum[2] = 100;
    skew->crop_confidence_top = 99;  // a straight page without overscan shows no top edge to trust
  }
  const int32_t confidence[4] = {skew->crop_confidence_left, skew->crop_confidence_right, skew->crop_confidence_top,
                                 skew->crop_confidence_bottom};
  bool good[4];
  int32_t good_count = 0;
  for (int i = 0; i < 4; ++i) good_count += (good[i] = confidence[i] >= minimum[i]) ? 1 : 0;
  if (good_count == 4) return;
  // Too few good sides to build on: all four margin corners go in, and the failing sides are not
  // treated one by one.
  if (good_count < s.min_ok_crop_sides) {
    for (const quad_point& p : P) bitonal::add_general_point(edges, p.x, p.y);
    recompute();
    return;
  }
  min_crop_confidence(skew);
  const page_quad q = *use_page;
  for (int side = 0; side < 4; ++side) {
    if (!good[side]) add_failing_side_points(side, q, g, edges);
  }
  // A margin corner is added only if no good side has it on its outer side. With a good left side
  // at x 50 and the margin at 10, both left corners are dropped. Each test point sits one pixel
  // outside its side.
  int32_t keep[4] = {1, 1, 1, 1};
  for (int side = 0; side < 4; ++side) {
    if (!good[side]) continue;
    switch (side) {
      case 0: drop_corners_outside_side({q.tl.x - 1, q.tl.y}, P, q.tl, q.bl, keep); break;
      case 1: drop_corners_outside_side({q.tr.x + 1, q.tr.y}, P, q.tr, q.br, keep); break;
      case 2: drop_corners_outside_side({q.tl.x, q.tl.y - 1}, P, q.tl, q.tr, keep); break;
      default: drop_corners_outside_side({q.bl.x, q.bl.y + 1}, P, q.bl, q.br, keep); break;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (keep[i]) bitonal::add_general_point(edges, P[i].x, P[i].y);
  }
  recompute();
}
