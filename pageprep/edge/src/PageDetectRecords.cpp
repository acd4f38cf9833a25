// Set-up of the page-detection result record; see PageDetectRecords.h.
#include "pageprep/PageDetectRecords.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <numbers>

#include "pageprep/NumericGeometry.h"

namespace {

constexpr int32_t kFullConfidence = 100;
constexpr int32_t kRotationDeskew = 2;
constexpr int32_t kShearDeskew = 1;

enum class Relabel { kKeep, kQuarter, kHalf, kThreeQuarters };

// Finds the corner with the smallest y, then tests which of its two sides is the nearer to level;
// that side becomes the top edge. With tl at (10,0) and tr at (110,20), the rise 20 is within the
// run 100, so the labels are kept; with tr at (30,100), 100 exceeds 20 and the left side becomes
// the top.
Relabel choose_relabel(const page_quad& q) {
  const double a = q.tl.y, b = q.tr.y, c = q.bl.y, d = q.br.y;
  if (a <= b && a <= c && a <= d) {
    if (b == a) return Relabel::kKeep;
    if (c == a) return Relabel::kQuarter;
    return (b - a <= q.tr.x - q.tl.x) ? Relabel::kKeep : Relabel::kQuarter;
  }
  if (b <= c && b <= d) {
    if (a == b) return Relabel::kKeep;
    if (d == b) return Relabel::kThreeQuarters;
    return (q.br.x - q.tr.x >= d - b) ? Relabel::kThreeQuarters : Relabel::kKeep;
  }
  if (c <= d) {
    if (a == c) return Relabel::kQuarter;
    if (d == c) return Relabel::kHalf;
    return (q.tl.x - q.bl.x < a - c) ? Relabel::kHalf : Relabel::kQuarter;
  }
  if (c == d) return Relabel::kHalf;
  if (b == d) return Relabel::kThreeQuarters;
  return (q.bl.x - q.br.x < c - d) ? Relabel::kThreeQuarters : Relabel::kHalf;
}

}  // namespace

void init_page_detect_results(image_record image, page_skew_result* skew, page_quad* quad) {
  // Fields not set below stay zero.
  std::memset(skew, 0, sizeof(*skew));
  skew->valid = 1;
  skew->rot_width = image.width;
  skew->rot_height = image.height;
  skew->confidence = skew->page_confidence = skew->alt_confidence = kFullConfidence;
  skew->crop_confidence = kFullConfidence;
  skew->crop_confidence_left = skew->crop_confidence_right = kFullConfidence;
  skew->crop_confidence_top = skew->crop_confidence_bottom = kFullConfidence;
  skew->support = 0;
  // Zero would be a valid index, so -1 marks that there is none.
  skew->max_index = -1;
  skew->deskew_type = kRotationDeskew;

  std::memset(quad, 0, sizeof(*quad));
  // Corners are pixel positions, not sizes: a width of 100 puts the right side at 99.
  const double right = image.width - 1.0;
  const double bottom = image.height - 1.0;
  quad->tl = {0.0, 0.0};
  quad->tr = {right, 0.0};
  quad->bl = {0.0, bottom};
  quad->br = {right, bottom};
  quad->lms_tl = quad->tl;
  quad->lms_tr = quad->tr;
  quad->lms_bl = quad->bl;
  quad->lms_br = quad->br;
}

// Drops the pointers without freeing them, so a state that already holds lists must go through
// free_page_edge_lists.
void init_page_edge_lists(page_edge_state* edges) { std::memset(edges, 0, sizeof(*edges)); }

void free_page_edge_lists(page_edge_state* edges) {
  for (edge_point_list* list : {&edges->left, &edges->right, &edges->top, &edges->bottom}) {
    std::free(list->points);
    list->points = nullptr;
  }
  for (int32_t** column : {&edges->top_streak_columns, &edges->bottom_streak_columns, &edges->streak_columns}) {
    std::free(*column);
    *column = nullptr;
  }
  // Clears the counts as well, so none outlasts its array and a second call frees only null
  // pointers.
  init_page_edge_lists(edges);
}

void detail::relabel_mapped_quad(const page_quad& mapped, page_quad* out) {
  switch (choose_relabel(mapped)) {
    case Relabel::kKeep: *out = mapped; break;
    case Relabel::kQuarter: relabel_quad_corners_90(mapped, out); break;
    case Relabel::kHalf: relabel_quad_corners_180(mapped, out); break;
    case Relabel::kThreeQuarters: relabel_quad_corners_270(mapped, out); break;
  }
}

// Maps all eight corners through the deskew, then renames them, since a large turn can leave tl no
// longer at the top left.
void deskewed_page_corners(int32_t rot_width, page_skew_result skew, page_quad quad, page_quad* out) {
  const double theta = skew.angle * std::numbers::pi / 180.0;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double t = s / c;
  const double width = static_cast<double>(rot_width);
  // The mapping overwrites this copy; the shear calls take their reference corners from quad,
  // which must stay unmapped for the whole loop.
  page_quad mapped = quad;
  quad_point* corners[] = {&mapped.tl, &mapped.tr, &mapped.bl, &mapped.br,
                           &mapped.lms_tl, &mapped.lms_tr, &mapped.lms_bl, &mapped.lms_br};
  for (quad_point* p : corners) {
    double x = 0.0, y = 0.0;
    // Any type other than the shear value is handled as a rotation.
    if (skew.deskew_type != kShearDeskew) {
      rotate_translate_point(c, s, skew.shift_x, skew.shift_y, p->x, p->y, &x, &y);
    } else if (skew.angle > 0.0) {
      shear_map_point_positive(t, width, quad.tl.y, quad.br.x, quad.br.y, p->x, p->y, &x, &y);
    } else {
      // An angle of exactly zero also comes here, with t equal to 0.
      shear_map_point_negative(t, width, quad.tr.x, quad.tr.y, p->x, p->y, &x, &y);
    }
    *p = {x, y};
  }
  detail::relabel_mapped_quad(mapped, out);
}
