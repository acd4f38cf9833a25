// Front and back reconciliation; see FrontBackReconcile.h.
#include "pageprep/FrontBackReconcile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pageprep/NumericGeometry.h"
#include "pageprep/SideGeometry.h"

namespace {

// Brings the results for the two sides of a sheet into agreement, treating the back as the front
// mirrored left to right and shifted by dx and dy. reconcile_front_back scales the settings to
// pixels and settles which sides to trust. With one trusted, take_mirrored replaces the other;
// otherwise angles are aligned first and crop sides second. reconcile_crop_sides raises
// confidences or sets merge masks, and the quads are then recomputed with the other side's edges
// at hand. Sides are numbered 0 left, 1 right, 2 top, 3 bottom.
edge_point_list& list_of(page_edge_state& e, int side) {
  return side == 0 ? e.left : side == 1 ? e.right : side == 2 ? e.top : e.bottom;
}

bool no_points(const page_edge_state& e) {
  return e.left.count == 0 && e.right.count == 0 && e.top.count == 0 && e.bottom.count == 0;
}

// Converts lengths given at 200 dpi: 10 becomes 15 at 300 dpi. It works on its own copy, and
// running it on a result would scale twice.
page_detect_settings in_pixels(page_detect_settings s, const image_record& image) {
  const int64_t xd = image.x_dpi, yd = image.y_dpi;
  auto px = [](int64_t dpi, int32_t v) { return static_cast<int32_t>(std::clamp<int64_t>(dpi * v / 200, INT32_MIN, INT32_MAX)); };
  s.offsets.left = px(xd, s.offsets.left);
  s.offsets.right = px(xd, s.offsets.right);
  s.dx = px(xd, s.dx);
  s.offsets.top = px(yd, s.offsets.top);
  s.offsets.bottom = px(yd, s.offsets.bottom);
  s.dy = px(yd, s.dy);
  return s;
}

// The model's result mirrored onto the other side.
int32_t take_mirrored(const page_detect_settings& s, bool model_is_front, const image_record& model_image,
                      const page_edge_state& model_edges, const page_skew_result& model_skew,
                      const page_quad& model_quad, const image_record& target_image, page_edge_state* target_edges,
                      page_skew_result* target_skew, page_quad* target_quad) {
  *target_skew = model_skew;
  // Mirroring reverses the sense of rotation, so both angles change sign.
  target_skew->angle = -model_skew.angle;
  target_skew->page_angle = -model_skew.page_angle;
  // Only dy depends on the direction. The x mapping undoes itself: with width 1000 and dx 10, 200
  // goes to 790 and 790 back to 200.
  const int32_t dy = model_is_front ? s.dy : -s.dy;
  // The points must be mirrored first, because quad_from_angle works from the target's edges.
  if (mirror_edge_points(s.dx, dy, model_image.width, model_edges, target_edges) < 0) return -1;
  target_quad->found = model_quad.found;
  quad_from_angle(s.passthrough_angle, target_image.width, target_image.height, *target_edges, nullptr, target_skew,
                  target_quad);
  const double w = model_image.width;
  auto mirror = [&](const quad_point& p) { return quad_point{w - (p.x + s.dx), p.y + dy}; };
  // Left and right corners trade places: with width 1000 and dx 10, a right corner at x = 900
  // becomes a left one at x = 90.
  target_quad->lms_tl = mirror(model_quad.lms_tr);
  target_quad->lms_tr = mirror(model_quad.lms_tl);
  target_quad->lms_bl = mirror(model_quad.lms_br);
  target_quad->lms_br = mirror(model_quad.lms_bl);
  return 0;
}

// The weaker side takes the stronger one's angle when its confidence is
// clearly lower and low in itself.
void adopt_angle_when_weaker(const page_detect_settings& s, const image_record& image, int32_t black,
                             page_edge_state* edges, page_skew_result* skew, page_quad* quad,
                             const page_skew_result& strong) {
  // Both conditions are needed. With a strong confidence of 80 and a percentage of 50, a weak side
  // at 35 passes the first test but still keeps its angle if conf_low is 30.
  if (!(skew->confidence <= strong.confidence * s.min_perc_angle_conf_diff / 100 && skew->confidence <= s.conf_low)) {
    return;
  }
  skew->page_angle = -strong.page_angle;
  skew->angle = -strong.angle;
  skew->page_confidence = strong.page_confidence;
  skew->confidence = strong.confidence;
  skew->deskew_type = strong.deskew_type;
  const int32_t neighbours = black ? s.min_num_edge_neighbors_black_bkg : s.min_num_edge_neighbors_white_bkg;
  // Uses the angle adopted just above, so the sides are refitted to this image's own points at the
  // other side's angle.
  fit_sides_at_angle(s.lms_tube_width, s.min_page_rect_support, neighbours, s.lms_outside_margin, s.passthrough_angle,
                     image.width, image.height, skew->angle, skew, edges, quad);
  quad_from_angle(s.passthrough_angle, image.width, image.height, *edges, nullptr, skew, quad);
  // Left and right are exchanged because of the mirroring. The copy comes after the refit so that
  // these are the values that remain.
  skew->crop_confidence_left = strong.crop_confidence_right;
  skew->crop_confidence_right = strong.crop_confidence_left;
  skew->crop_confidence_top = strong.crop_confidence_top;
  skew->crop_confidence_bottom = strong.crop_confidence_bottom;
  skew->crop_confidence = strong.crop_confidence;
}

// The comparison is exact, so even the smallest numeric difference sets its bit.
int32_t change_flags(const page_skew_result& before, const page_skew_result& after) {
  int32_t f = 0;
  if (before.angle != after.angle) f |= kChangedAngle;
  if (before.rot_height != after.rot_height) f |= kChangedRotHeight;
  if (before.rot_width != after.rot_width) f |= kChangedRotWidth;
  if (before.shift_x != after.shift_x) f |= kChangedShiftX;
  if (before.shift_y != after.shift_y) f |= kChangedShiftY;
  return f;
}

// Returns a pointer so that the caller can raise the confidence in place.
int32_t* crop_of(page_skew_result* skew, int side) {
  return side == 0 ? &skew->crop_confidence_left
         : side == 1 ? &skew->crop_confidence_right
         : side == 2 ? &skew->crop_confidence_top
                     : &skew->crop_confidence_bottom;
}

int32_t minimum_of(const page_detect_settings& s, int side) {
  return side == 0 ? s.min_ok_crop_confidence_left
         : side == 1 ? s.min_ok_crop_confidence_right
         : side == 2 ? s.min_ok_crop_confidence_top
                     : s.min_ok_crop_confidence_bottom;
}

// The two corners of a side (0 left, 1 right, 2 top, 3 bottom), plain or LMS.
void side_corners(const page_quad& q, int side, bool lms, quad_point* a, quad_point* b) {
  const quad_point& tl = lms ? q.lms_tl : q.tl;
  const quad_point& tr = lms ? q.lms_tr : q.tr;
  const quad_point& bl = lms ? q.lms_bl : q.bl;
  const quad_point& br = lms ? q.lms_br : q.br;
  switch (side) {
    case 0: *a = tl, *b = bl; break;
    case 1: *a = tr, *b = br; break;
    case 2: *a = tl, *b = tr; break;
    default: *a = bl, *b = br; break;
  }
}

double distance(const quad_point& a, const quad_point& b, const quad_point& p) {
  return point_to_line_distance(a.x, a.y, b.x, b.y, p.x, p.y);
}

// p lies on the page's side of the side line a-b.
bool inside_line(int side, const quad_point& a, const quad_point& b, const quad_point& p) {
  // The codes mean right (1) or left (0) of an upright line, and above (2) or below (3) a level
  // one, with y growing downwards. A point on the line gives 4 and so counts as not inside.
  switch (side) {
    case 0: return point_side_of_vertical_line(a.x, a.y, b.x, b.y, p.x, p.y) == 1;
    case 1: return point_side_of_vertical_line(a.x, a.y, b.x, b.y, p.x, p.y) == 0;
    case 2: return point_side_of_horizontal_line(a.x, a.y, b.x, b.y, p.x, p.y) == 3;
    default: return point_side_of_horizontal_line(a.x, a.y, b.x, b.y, p.x, p.y) == 2;
  }
}

// o is the confidence of the line lying further in, f that of the outer one. The surer the inner
// line, the more the outer one needs: o = 70 requires f above 30, and from o = 92 nothing
// suffices.
bool table_holds(int32_t o, int32_t f) { return (o < 60 && f > 5) || (o < 75 && f > 30) || (o < 92 && f > 95); }

}  // namespace

int32_t point_side_of_horizontal_line(double x1, double y1, double x2, double y2, double px, double py) {
  // The cross product of the line and the point: for (0, 10) to (100, 10) and the point (50, 20)
  // it is -1000, giving 3. It grows with the line's length, so the 0.1 limit is not a distance in
  // pixels.
  const double c = (y2 - y1) * px - (x2 - x1) * py + y1 * x2 - x1 * y2;
  if (std::fabs(c) < 0.1) return 4;
  // Testing the direction of x makes the answer independent of the order of the end points; equal
  // x values give 3.
  return ((x2 > x1 && c > 0) || (x2 < x1 && c < 0)) ? 2 : 3;
}

int32_t point_side_of_vertical_line(double x1, double y1, double x2, double y2, double px, double py) {
  const double c = (y2 - y1) * px - (x2 - x1) * py + y1 * x2 - x1 * y2;
  if (std::fabs(c) < 0.1) return 4;
  // For (10, 0) to (10, 100) and the point (20, 50), c is 1000, giving 1. Swapped end points give
  // the same answer; equal y values give 0.
  return ((y2 > y1 && c > 0) || (y2 < y1 && c < 0)) ? 1 : 0;
}

int32_t mirror_edge_points(int32_t dx, int32_t dy, int32_t width, const page_edge_state& source,
                           page_edge_state* target) {
  // Indexed by target side, so the target's left list is filled from the source's right one and
  // vice versa.
  const edge_point_list* from[4] = {&source.right, &source.left, &source.top, &source.bottom};
  for (int side = 0; side < 4; ++side) {
    edge_point_list& to = list_of(*target, side);
    // The target owns its lists and loses the old ones here. Source and target must be different
    // states, or a list would be freed before it is read.
    std::free(to.points);
    to.points = nullptr;
    to.count = 0;
    const int32_t n = std::max(0, from[side]->count);
    if (n == 0) continue;
    auto* points = static_cast<fit_point*>(std::malloc(sizeof(fit_point) * static_cast<size_t>(n)));
    // On failure this side is left empty, the sides before it are already mirrored and those after
    // it keep their old points.
    if (points == nullptr) return -1;
    for (int32_t i = 0; i < n; ++i) {
      points[i] = from[side]->points[i];
      points[i].x = width - (from[side]->points[i].x + dx);
      points[i].y = from[side]->points[i].y + dy;
    }
    to.points = points;
    to.count = n;
  }
  // The copied points keep their tags, so the group number those tags are compared with has to
  // come along.
  target->step = source.step;
  target->best_group = source.best_group;
  return 0;
}

void reconcile_crop_sides(const page_detect_settings& s, int32_t front_width, page_edge_state* front_edges,
                          page_quad front_quad, page_skew_result* front_skew, int32_t back_width,
                          page_edge_state* back_edges, page_quad back_quad, page_skew_result* back_skew,
                          int32_t* changed) {
  // Both mappings below mirror about one common width, so sides of unequal width are left alone.
  if (front_width != back_width) return;
  const double W = front_width;
  auto back_to_front = [&](const quad_point& p) { return quad_point{W - (p.x + s.dx), p.y - s.dy}; };
  auto front_to_back = [&](const quad_point& p) { return quad_point{W - (p.x + s.dx), p.y + s.dy}; };
  bool marked[4] = {false, false, false, false};
  const double T = s.thr_lms_crop;
  for (const int side : {2, 3, 0, 1}) {
    // The front's left edge is the back's right edge; top and bottom keep their number.
    const int other = side == 0 ? 1 : side == 1 ? 0 : side;
    quad_point fa, fb, ba, bb;
    side_corners(front_quad, side, false, &fa, &fb);
    side_corners(back_quad, other, false, &ba, &bb);
    const quad_point mba = back_to_front(ba), mbb = back_to_front(bb);
    const quad_point mfa = front_to_back(fa), mfb = front_to_back(fb);
    int32_t* fc = crop_of(front_skew, side);
    int32_t* bc = crop_of(back_skew, other);
    // The larger of the two corner distances, so the lines agree only when both ends are close.
    const double A = std::max(distance(fa, fb, mba), distance(fa, fb, mbb));
    if (A <= s.thr_crop_crop) {
      // The two lines coincide, so each side backs up the other: the lower confidence is raised to
      // the higher and no merge is marked.
      if (*fc < *bc) {
        *fc = *bc;
        min_crop_confidence(front_skew);
      } else if (*bc < *fc) {
        *bc = *fc;
        min_crop_confidence(back_skew);
      }
      continue;
    }
    // Without a found fit the distance stays huge, which counts as disagreement with the fit for
    // any threshold up to that value.
    double C = 100000.0, D = 100000.0;
    if (front_quad.found) {
      quad_point la, lb;
      side_corners(front_quad, side, true, &la, &lb);
      // Measures how far the side's plain corners stray from its own LMS line; D does the same for
      // the back.
      C = std::max(distance(la, lb, fa), distance(la, lb, fb));
    }
    if (back_quad.found) {
      quad_point la, lb;
      side_corners(back_quad, other, true, &la, &lb);
      D = std::max(distance(la, lb, ba), distance(la, lb, bb));
    }
    const bool back_inside_front = inside_line(side, fa, fb, mba) && inside_line(side, fa, fb, mbb);
    const bool front_inside_back = inside_line(other, ba, bb, mfa) && inside_line(other, ba, bb, mfb);
    const int32_t fmin = minimum_of(s, side), bmin = minimum_of(s, other);
    bool mark = false;
    if (C >= T && D >= T) {
      mark = true;
    } else if (list_of(*front_edges, side).count == 0 || list_of(*back_edges, other).count == 0) {
      mark = true;
    } else if (C < T && T <= D && back_inside_front) {
      mark = true;
    } else if (D < T && T <= C && front_inside_back) {
      mark = true;
    } else if (C < T && D < T && front_quad.found == back_quad.found &&
               ((back_inside_front && table_holds(*bc, *fc)) || (front_inside_back && table_holds(*fc, *bc)))) {
      mark = true;
    }
    // Tested apart from the chain above, so it can mark a side the chain passed over: the outer
    // line reaches its minimum confidence while the inner one does not.
    if ((back_inside_front && *fc >= fmin && *bc < bmin) || (front_inside_back && *bc >= bmin && *fc < fmin)) {
      mark = true;
    }
    marked[side] = mark;
  }
  if (marked[2]) front_edges->merge_mask |= kSideTop, back_edges->merge_mask |= kSideTop;
  if (marked[3]) front_edges->merge_mask |= kSideBottom, back_edges->merge_mask |= kSideBottom;
  // marked is indexed by the front's sides, so a left mark goes to the back's right.
  if (marked[0]) front_edges->merge_mask |= kSideLeft, back_edges->merge_mask |= kSideRight;
  if (marked[1]) front_edges->merge_mask |= kSideRight, back_edges->merge_mask |= kSideLeft;
  if (marked[0] || marked[1] || marked[2] || marked[3]) {
    *changed = 1;
    front_edges->merge_dx = s.dx;
    front_edges->merge_dy = s.dy;
    front_edges->merge_width = front_width;
    back_edges->merge_dx = s.dx;
    // The back needs the opposite shift in y, while dx serves both directions, as in the two
    // mappings above.
    back_edges->merge_dy = -s.dy;
    back_edges->merge_width = back_width;
  }
}

int32_t reconcile_front_back(const page_detect_settings& settings, int32_t front_is_reference,
                             const image_record& front_image, int32_t front_black, page_edge_state* front_edges,
                             page_skew_result* front_skew, page_quad* front_quad, const image_record& back_image,
                             int32_t back_black, page_edge_state* back_edges, page_skew_result* back_skew,
                             page_quad* back_quad, int32_t* front_changes, int32_t* back_changes) {
  (void)front_is_reference;  // the front is always the reference
  *front_changes = *back_changes = 0;
  // The front's resolution scales the settings for both images.
  const page_detect_settings s = in_pixels(settings, front_image);
  bool front_trust = s.trust_front_side != 0 && front_quad->found != 0;
  bool back_trust = s.trust_back_side != 0 && back_quad->found != 0;
  // With neither side trusted there is no model to copy from, so both are reconciled as equals.
  if (!front_trust && !back_trust) front_trust = back_trust = true;
  // Snapshots taken before anything is altered; the change flags at the end compare against them.
  const page_skew_result front_before = *front_skew, back_before = *back_skew;
  if (front_trust && back_trust) {
    // A side without edge points gives way to one that has some. If both are empty, both stay
    // trusted.
    if (no_points(*front_edges) && !no_points(*back_edges)) {
      front_trust = false;
    } else if (no_points(*back_edges) && !no_points(*front_edges)) {
      back_trust = false;
    }
  }
  int32_t r = 0;
  if (front_trust != back_trust) {
    r = front_trust ? take_mirrored(s, true, front_image, *front_edges, *front_skew, *front_quad, back_image,
                                    back_edges, back_skew, back_quad)
                    : take_mirrored(s, false, back_image, *back_edges, *back_skew, *back_quad, front_image,
                                    front_edges, front_skew, front_quad);
  } else {
    if (s.reconcile_angles != 0) {
      // Matching sides have opposite angles, so the sum measures the disagreement: 1.5 and -1.4
      // differ by 0.1.
      const double a = std::fabs(front_skew->angle + back_skew->angle);
      if (a <= s.max_side_angle_diff) {
        front_skew->confidence = back_skew->confidence = std::max(front_skew->confidence, back_skew->confidence);
      } else {
        adopt_angle_when_weaker(s, front_image, front_black, front_edges, front_skew, front_quad, *back_skew);
        // Sees the front as the first call left it. If the front has just adopted the back's
        // confidence, a percentage below 100 and a positive confidence make this call return at
        // once.
        adopt_angle_when_weaker(s, back_image, back_black, back_edges, back_skew, back_quad, *front_skew);
      }
    }
    // The angles are compared again because the step above may have aligned them; crop lines at
    // differing angles are not merged.
    if (s.reconcile_crop != 0 && std::fabs(front_skew->angle + back_skew->angle) <= s.max_side_angle_diff) {
      int32_t changed = 0;
      reconcile_crop_sides(s, front_image.width, front_edges, *front_quad, front_skew, back_image.width, back_edges,
                           *back_quad, back_skew, &changed);
      if (changed) {
        // The merge marks take effect here, where each quad is rebuilt with the other side's edges
        // passed in. The confidences follow because they are computed from the new quads.
        quad_from_angle(s.passthrough_angle, front_image.width, front_image.height, *front_edges, back_edges,
                        front_skew, front_quad);
        quad_from_angle(s.passthrough_angle, back_image.width, back_image.height, *back_edges, front_edges,
                        back_skew, back_quad);
        compute_crop_confidences(*front_quad, kAllSides, *front_edges, back_edges, s.offsets.left, s.offsets.top,
                                 front_image.width - s.offsets.right - 1, front_image.height - s.offsets.bottom - 1,
                                 front_skew, s.thr_crop_crop);
        compute_crop_confidences(*back_quad, kAllSides, *back_edges, front_edges, s.offsets.left, s.offsets.top,
                                 back_image.width - s.offsets.right - 1, back_image.height - s.offsets.bottom - 1,
                                 back_skew, s.thr_crop_crop);
      }
    }
  }
  *front_changes = change_flags(front_before, *front_skew);
  *back_changes = change_flags(back_before, *back_skew);
  // Negative when mirroring ran out of memory. The flags are filled in even then, and the target's
  // skew already holds the mirrored angles.
  return r;
}
