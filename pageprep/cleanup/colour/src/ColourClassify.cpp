// Cluster colour classification; see ColourClassify.h.
#include "pageprep/ColourClassify.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t capped_confidence(double value) {
  return static_cast<int32_t>(std::clamp(value, 0.0, 100.0));
}

color_vector levels_of(const color_cluster_stats& c) { return {c.level2, c.level1, c.level0, 0}; }

// Falls from 128 at luminance 0 to 0 at 64 and stays there; luminance 16 gives 64. Dark clusters
// thus need a larger colour deviation to count.
double darkness_term(double luminance) { return std::max(0.0, 128 - 16 * std::sqrt(luminance)); }

}  // namespace

// The tests run in order and the first match decides. Confidence stays 0 unless the chroma test is
// reached, and c->excess is written only for kClassColour.
int32_t classify_cluster_color(color_cluster_stats* c, color_tolerances t, int32_t* confidence) {
  *confidence = 0;
  const double bright = 256 - t.brightness;
  if (c->level2 > bright && c->level1 > bright && c->level0 > bright) return kClassBright;
  if (c->level2 < t.dark && c->level1 < t.dark && c->level0 < t.dark) return kClassDark;
  // The spread limit slides from 2 * channel_diff at luminance 0 to channel_diff + 8 at 256. With
  // channel_diff 20 and luminance 128 it is 40 - 12 / 2 = 34.
  const double lim = 2.0 * t.channel_diff - (t.channel_diff - 8) * c->luminance / 256;
  if (c->spread < lim) return kClassGrey;
  const double m = (c->level2 + c->level1 + c->level0) / 3;
  // Distance of the levels from their own mean: 130, 100, 100 has mean 110 and chroma sqrt(600),
  // about 24.5.
  const double chroma =
      std::sqrt((c->level2 - m) * (c->level2 - m) + (c->level1 - m) * (c->level1 - m) + (c->level0 - m) * (c->level0 - m));
  const double tc = darkness_term(c->luminance) + t.channel_diff;
  if (chroma >= tc) {
    c->excess = chroma - tc;
    *confidence = capped_confidence(5 * (chroma - tc));
    return kClassColour;
  }
  *confidence = capped_confidence(5 * chroma);
  return kClassGrey;
}

double dot3(const color_vector& v, const color_vector& w) { return v.x * w.x + v.y * w.y + v.z * w.z; }

double vector_length3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

void set_vector_length(color_vector* v) { v->length = vector_length3(v->x, v->y, v->z); }

// Reads axis.length instead of computing it, so the caller must have set it, and it must not be
// zero. The result in along is signed.
void split_vector_along_axis(const color_vector& v, const color_vector& axis, color_vector* perpendicular,
                             double* along) {
  const double k = dot3(v, axis) / (axis.length * axis.length);
  *along = axis.length * k;
  *perpendicular = {v.x - k * axis.x, v.y - k * axis.y, v.z - k * axis.z, 0};
  set_vector_length(perpendicular);
}

double point_segment_distance(double x0, double y0, double x1, double y1, double px, double py) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  if (length2 == 0) return std::hypot(px - x1, py - y1);
  // t is the projection scaled by length2, so the end tests need no division.
  const double t = (px - x0) * dx + (py - y0) * dy;
  if (t < 0) return std::hypot(px - x0, py - y0);
  if (t > length2) return std::hypot(px - x1, py - y1);
  return std::fabs(dx * (py - y0) - dy * (px - x0)) / std::sqrt(length2);
}

// The corners are (0, 0), (a, 0) and (b, c). Outside distances are weighted by side: 10 units
// count as 3.5 for py above 0, else as 11.5.
double triangle_distance(double a, double b, double c, double px, double py) {
  if (py >= 0 && (c * px - b * py) * (b * c) >= 0 && (c * px + (a - b) * py - a * c) * (-a * c) >= 0) return 0;
  const double d = std::min({point_segment_distance(0, 0, a, 0, px, py), point_segment_distance(b, c, a, 0, px, py),
                             point_segment_distance(0, 0, b, c, px, py)});
  return py > 0 ? 0.35 * d : 1.15 * d;
}

int32_t build_color_plane(color_cluster_stats background, color_cluster_stats black, color_cluster_stats white,
                          color_plane* plane) {
  const color_vector a = levels_of(background), k = levels_of(black), wp = levels_of(white);
  color_vector u{a.x - k.x, a.y - k.y, a.z - k.z, 0};
  color_vector w{wp.x - k.x, wp.y - k.y, wp.z - k.z, 0};
  color_vector n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x, 0};
  set_vector_length(&n);
  // Clusters on one line, or coinciding, span no plane. Leaving here keeps *plane untouched and
  // also rules out a zero w.length for the split below.
  if (n.length <= 1e-6) return -1;
  n = {n.x / n.length, n.y / n.length, n.z / n.length, 1.0};
  set_vector_length(&u);
  set_vector_length(&w);
  plane->u = u;
  plane->w = w;
  plane->n = n;
  plane->w_length = w.length;
  split_vector_along_axis(u, w, &plane->perpendicular, &plane->along);
  plane->perpendicular_length = plane->perpendicular.length;
  return 0;
}

// Takes the cluster relative to black, so black must be the one the plane was built from. Returns
// 1 and sets excess when outside the tolerance; otherwise excess is left alone.
int32_t cluster_off_plane_excess(color_tolerances t, color_cluster_stats black, color_cluster_stats* cluster,
                                 const color_plane& plane) {
  const color_vector& u = plane.u;
  const double s = std::max({std::fabs(u.x - u.y), std::fabs(u.x - u.z), std::fabs(u.y - u.z)});
  const color_vector q{cluster->level2 - black.level2, cluster->level1 - black.level1, cluster->level0 - black.level0, 0};
  // Since n has unit length, this is the signed height above the plane.
  const double h = dot3(q, plane.n);
  const color_vector r{q.x - h * plane.n.x, q.y - h * plane.n.y, q.z - h * plane.n.z, 0};
  color_vector r_perpendicular{};
  double x = 0;
  split_vector_along_axis(r, plane.w, &r_perpendicular, &x);
  // Both vectors lie in the plane at right angles to w, so the sign of their product tells which
  // side of w the point is on.
  const double y = dot3(r_perpendicular, plane.perpendicular) > 0 ? r_perpendicular.length : -r_perpendicular.length;
  const double d = triangle_distance(plane.w_length, plane.along, plane.perpendicular_length, x, y);
  const double distance = std::sqrt(d * d + h * h);
  // The background's own tint widens the tolerance: s = 40 adds 5, and from 64 on it adds 8.
  const double tolerance = darkness_term(cluster->luminance) + t.channel_diff + std::min(s / 8, 8.0);
  if (distance > tolerance) {
    cluster->excess = distance - tolerance;
    return 1;
  }
  return 0;
}
