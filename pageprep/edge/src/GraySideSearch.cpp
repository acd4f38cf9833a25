// The side search on gray and colour images; see GraySideSearch.h.
#include "pageprep/GraySideSearch.h"
#include "pageprep/ShadowRemoval.h"
#include "pageprep/SideGeometry.h"
#include "pageprep/SideSearchStages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "pageprep/BitmapFile.h"
#include "pageprep/EdgeDiagnostics.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/NumericConstants.h"
#include "pageprep/PageGeometryTypes.h"
#include "pageprep/TetragonGeometry.h"
#include "pageprep/TetragonStretch.h"

namespace gray {
/*---------------------------------------------------------------------*
 *                Background tests and the edge tracers                *
 *---------------------------------------------------------------------*/

namespace {

constexpr int32_t kFirstGroup = 11;  // the straight points of a side
constexpr double kSentinel = 100000.0;

bool streak(const tracer_context& t, int32_t x) {
  return t.streak_columns != nullptr && x >= 0 && x < t.image->width && t.streak_columns[x] != 0;
}

// The background test; a window reaching outside the image counts as
// background (no edge there).
int32_t test(const tracer_context& t, int32_t x, int32_t y, bool with_map = true) {
  if (x < 3 || x > t.image->width - 4 || y < 1 || y > t.image->height - 2) return 1;
  if (with_map && t.known_sides != nullptr && t.known_sides->known(x, y)) return 1;
  return is_background_pixel(*t.image, y, x, t.bright_limit, t.error_limit, *t.stats, with_map ? t.known_map : nullptr);
}

int32_t scan_forward(const tracer_context& t, int32_t y, int32_t x0, int32_t x1) {
  int32_t x = x0;
  for (; x < x1; x += 4) {
    if (test(t, x, y, false) == 0) return x;
  }
  return x;
}

int32_t scan_backward(const tracer_context& t, int32_t y, int32_t x0, int32_t x1) {
  int32_t x = x0;
  for (; x > x1; x -= 4) {
    if (test(t, x, y, false) == 0) return x;
  }
  return x;
}

// Marks row y as known background from the left side up to before `end`,
// or from `start` to the right side.
void mark_left(const tracer_context& t, int32_t y, int32_t end) {
  end = std::min(end, t.image->width);
  if (end <= 0) return;
  if (t.known_map != nullptr) std::memset(t.known_map[y], 255, static_cast<size_t>(end));
  if (t.known_sides != nullptr) t.known_sides->mark_left(y, end);
}

void mark_right(const tracer_context& t, int32_t y, int32_t start) {
  start = std::max(start, 0);
  if (start >= t.image->width) return;
  if (t.known_map != nullptr) std::memset(t.known_map[y] + start, 255, static_cast<size_t>(t.image->width - start));
  if (t.known_sides != nullptr) t.known_sides->mark_right(y, start);
}

bool region_usable(double lo, double hi, double limit) {
  return lo < hi && lo != -kSentinel && lo != 0.0 && hi != kSentinel && hi != limit;
}

// The window test answers "not background" as soon as its window holds
// enough of the page, that is up to its half-size before the page begins
// (three columns before a left or right side, one row before the top or
// bottom; in practice two and one, since the window drops its brightest and
// darkest column). An edge is moved inwards, by at
// most that reach, to the first pixel whose own levels leave the
// background's range; where none does within the reach (a page told from
// the background only by its smoothness) the window's answer stands.
constexpr int32_t kWindowReachX = 3, kWindowReachY = 1;

int32_t settle_on_page(const tracer_context& t, bool along_row, int32_t line, int32_t edge, int32_t inwards) {
  const int32_t reach = along_row ? kWindowReachX : kWindowReachY;
  const int32_t length = along_row ? t.image->width : t.image->height;
  for (int32_t k = 0; k <= reach; ++k) {
    const int32_t at = edge + k * inwards;
    if (at < 0 || at >= length) break;
    const bool page = along_row ? off_background_pixel(*t.image, at, line, *t.stats)
                                : off_background_pixel(*t.image, line, at, *t.stats);
    if (page) return at;
  }
  return edge;
}

}  // namespace

bool known_background::reset(int32_t width, int32_t height) {
  width_ = width;
  const size_t rows = static_cast<size_t>(std::max(height, 0));
  try {
    left_end_.assign(rows, 0);
    right_start_.assign(rows, width);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void known_background::mark_left(int32_t y, int32_t end) {
  int32_t& bound = left_end_[static_cast<size_t>(y)];
  bound = std::max(bound, std::min(end, width_));
}

void known_background::mark_right(int32_t y, int32_t start) {
  int32_t& bound = right_start_[static_cast<size_t>(y)];
  bound = std::min(bound, std::max(start, 0));
}

bool off_background_pixel(const image_record& image, int32_t x, int32_t y, const bkg_channel_stats& stats) {
  const int32_t channels = std::clamp(image.bits_per_pixel / 8, 1, 3);
  const int32_t bpp = image.bits_per_pixel == 8 ? 1 : std::max(1, image.samples_per_pixel);
  const uint8_t* p = image.rows[y] + static_cast<int64_t>(x) * bpp;
  for (int c = 0; c < channels; ++c) {
    if (p[c] < stats.channel[c].low_min - kOffBackgroundMargin || p[c] > stats.channel[c].high_max + kOffBackgroundMargin) {
      return true;
    }
  }
  return false;
}

bool white_background(const page_detect_settings& s, const bkg_channel_stats& stats) {
  const int32_t T = s.use_image == 1 ? s.white_bkg_threshold_diff_image : s.white_bkg_threshold;
  return T > 128 || (T == 128 && stats.channel[1].median >= 128);
}

tracer_context make_tracer_context(const image_record& image, const bkg_channel_stats& stats,
                                   const page_detect_settings& s, const int32_t* streak_columns,
                                   uint8_t** known_map, known_background* known_sides) {
  tracer_context t{};
  t.image = &image;
  t.stats = &stats;
  t.settings = &s;
  t.streak_columns = streak_columns;
  t.known_map = known_map;
  t.known_sides = known_sides;
  t.bright_limit = s.bright_window;
  const bool white = white_background(s, stats);
  if (image.bits_per_pixel == 8) {
    t.error_limit = white ? s.gray_stats_error_sum_thr_white_bkg : s.gray_stats_error_sum_thr_black_bkg;
  } else {
    t.error_limit = white ? s.color_stats_error_sum_thr_white_bkg : s.color_stats_error_sum_thr_black_bkg;
  }
  t.confirmed = s.single_bkg_check != 1;
  return t;
}

namespace {

void trace_row_windows(const tracer_context& t, const rect_fit& prev, const page_quad& region, int32_t y,
                       int32_t* left_edge, int32_t* right_edge) {
  const page_detect_settings& s = *t.settings;
  const int32_t W = t.image->width, H = t.image->height, half = t.image->x_dpi / 2;
  if (y < s.band_top + 1 || y > H - 2 || left_edge[y] != -1) return;
  left_edge[y] = -2;
  const int32_t ol = s.offsets.left, orr = s.offsets.right, bl = s.band_left;
  int32_t XL = std::max(ol + 3, W - orr - half - 3);
  int32_t XR = std::min(W - orr - 4, ol + half + 3);
  const int32_t XS = W - orr - 4;
  if (region_usable(prev.left, prev.right, W)) {
    int32_t sl = 0, sr = 0;
    quad_row_span(y, region, &sl, &sr);
    if (sl != kEmptyLeft && sr != kEmptyRight) {
      XL = std::min(XL, std::max(sl, 0));
      XR = std::max(XR, std::min(W - 1, sr));
    }
  }
  const int32_t gap = t.confirmed ? 16 : 0;
  // Left side.
  const bool touching_left =
      t.confirmed ? !streak(t, ol + 3) && !streak(t, ol + 19) && test(t, ol + 3, y, false) == 0 &&
                        test(t, ol + 19, y, false) == 0
                  : !streak(t, ol + 3) && test(t, ol + 3, y) == 0;
  if (touching_left) {
    int32_t x = ol + 2;
    while (x >= bl + 3 && test(t, x, y, !t.confirmed) == 0) --x;
    left_edge[y] = std::max(x, bl + 2) + 1;
  } else {
    const int32_t limit = XL - gap;
    int32_t x = ol + 7;
    while (x < limit && left_edge[y] < 0) {
      if (streak(t, x)) {
        x += 4;
        continue;
      }
      const int32_t xp = scan_forward(t, y, x, limit);
      const bool accept = !streak(t, xp) && xp < limit &&
                          (!t.confirmed || (!streak(t, xp + 16) && test(t, xp + 16, y) == 0));
      if (accept) {
        left_edge[y] = xp;
        for (int32_t k = 1; k <= xp - bl - 3; ++k) {
          if (test(t, xp - k, y) == 1) break;
          left_edge[y] = xp - k;
        }
      }
      x = xp + 4;
    }
    if (left_edge[y] > 0) {
      mark_left(t, y, left_edge[y] - 1);
      XR = std::max(XR, std::min(W - 1, left_edge[y]));
    } else if (x >= limit) {
      mark_left(t, y, XL - 1);
      XR = std::max(XR, std::min(W - 1, x));
    }
  }
  // Right side.
  const bool touching_right = t.confirmed ? !streak(t, XS) && !streak(t, XS - 16) && test(t, XS, y) == 0 &&
                                                test(t, XS - 16, y) == 0
                                          : !streak(t, XS) && test(t, XS, y) == 0;
  if (touching_right) {
    int32_t x = XS + 1;
    while (x < W - 3 && test(t, x, y) == 0) ++x;
    right_edge[y] = x - 1;
    return;
  }
  const int32_t limit = XR + gap;
  int32_t x = XS - 4;
  while ((t.confirmed ? x >= limit : x > limit) && right_edge[y] < 0) {
    if (streak(t, x)) {
      x -= 4;
      continue;
    }
    const int32_t xp = scan_backward(t, y, x, limit);
    const bool accept = !streak(t, xp) && xp > limit &&
                        (!t.confirmed || (!streak(t, xp - 16) && test(t, xp - 16, y) == 0));
    if (accept) {
      right_edge[y] = xp;
      for (int32_t k = 1; k < W - xp - 3; ++k) {
        if (test(t, xp + k, y) == 1) break;
        right_edge[y] = xp + k;
      }
    }
    x = xp - 4;
  }
  if (right_edge[y] > 0 && right_edge[y] < W - 1) {
    mark_right(t, y, right_edge[y] + 1);
  } else if (x <= limit) {
    mark_right(t, y, XR + 1);
  }
}

void trace_column_windows(const tracer_context& t, const rect_fit& prev, const page_quad& region,
                          const column_rows& rows, int32_t x, int32_t* top_edge, int32_t* bottom_edge) {
  const page_detect_settings& s = *t.settings;
  const int32_t y_first = rows.first, y_last = rows.last, y_top_start = rows.top_start;
  const int32_t y_bottom_start = rows.bottom_start;
  const int32_t W = t.image->width, H = t.image->height, half = t.image->x_dpi / 2;
  if (x < s.band_left + 3 || x > W - 4 || top_edge[x] != -1) return;
  top_edge[x] = -2;
  if (streak(t, x)) return;
  int32_t YT = std::max(y_first, y_bottom_start - half);
  int32_t YB = std::min(y_last, y_top_start + half);
  if (region_usable(prev.top, prev.bottom, H)) {
    int32_t st = 0, sb = 0;
    quad_column_span(x, region, &st, &sb);
    if (st != kEmptyLeft && sb != kEmptyRight) {
      YT = std::min(YT, std::max(st, 0));
      YB = std::max(YB, std::min(H, sb));
    }
  }
  const int32_t gap = t.confirmed ? 16 : 0;
  // Top edge.
  const bool touching_top = test(t, x, y_first) == 0 && (!t.confirmed || test(t, x, y_first + 16) == 0);
  if (touching_top) {
    int32_t y = y_first - 1;
    while (y >= s.band_top + 1 && test(t, x, y) == 0) --y;
    top_edge[x] = std::max(y, s.band_top) + 1;
  } else {
    int32_t y = y_top_start;
    while (y <= YT - gap && top_edge[x] < 0) {
      if (test(t, x, y) == 1 || (t.confirmed && test(t, x, y + 16) == 1)) {
        y += 2;
        continue;
      }
      const int32_t lowest = (!t.confirmed && y == y_top_start) ? y_first : y - 2;
      for (int32_t r = y - 1; r >= lowest; --r) {
        if (test(t, x, r) == 1) {
          top_edge[x] = r + 1;
          break;
        }
      }
      y += 2;
    }
    YB = std::max(YB, y);
  }
  // Bottom edge.
  const bool touching_bottom = test(t, x, y_last) == 0 && (!t.confirmed || test(t, x, y_last - 16) == 0);
  if (touching_bottom) {
    int32_t y = y_last + 1;
    while (y < H - 1 && test(t, x, y) == 0) ++y;
    bottom_edge[x] = y - 1;
    return;
  }
  if (y_bottom_start < YB + gap) return;
  int32_t y = y_bottom_start;
  while (y >= YB + gap && bottom_edge[x] < 0) {
    if (test(t, x, y) == 1 || (t.confirmed && test(t, x, y - 16) == 1)) {
      y -= 2;
      continue;
    }
    const int32_t highest = (!t.confirmed && y == y_bottom_start) ? y_last : y + 2;
    for (int32_t r = y + 1; r <= highest; ++r) {
      if (test(t, x, r) == 1) {
        bottom_edge[x] = r - 1;
        break;
      }
    }
    y -= 2;
  }
}

}  // namespace

void trace_row_edges(const tracer_context& t, const rect_fit& prev, const page_quad& region, int32_t y,
                     int32_t* left_edge, int32_t* right_edge) {
  if (y < 0 || y >= t.image->height || left_edge[y] != -1) return;
  trace_row_windows(t, prev, region, y, left_edge, right_edge);
  if (left_edge[y] >= 0) left_edge[y] = settle_on_page(t, true, y, left_edge[y], 1);
  if (right_edge[y] >= 1 && right_edge[y] <= t.image->width - 1) {
    right_edge[y] = settle_on_page(t, true, y, right_edge[y], -1);
  }
}

void trace_column_edges(const tracer_context& t, const rect_fit& prev, const page_quad& region,
                        const column_rows& rows, int32_t x, int32_t* top_edge, int32_t* bottom_edge) {
  if (x < 0 || x >= t.image->width || top_edge[x] != -1) return;
  trace_column_windows(t, prev, region, rows, x, top_edge, bottom_edge);
  if (top_edge[x] >= 0) top_edge[x] = settle_on_page(t, false, x, top_edge[x], 1);
  if (bottom_edge[x] >= 1 && bottom_edge[x] <= t.image->height - 1) {
    bottom_edge[x] = settle_on_page(t, false, x, bottom_edge[x], -1);
  }
}

/*---------------------------------------------------------------------*
 *                       Checks of a fitted model                      *
 *---------------------------------------------------------------------*/

// The share of the bilinear grid over the model's corners that shows page
// content (levels outside the background's range).
bool content_inside(const image_record& image, const page_quad& q, const bkg_channel_stats& stats) {
  int32_t counted = 0, content = 0;
  for (int i = 1; i <= 19; ++i) {
    for (int j = 1; j <= 19; ++j) {
      const double u = i / 20.0, v = j / 20.0;
      const double x = (1 - v) * ((1 - u) * q.lms_tl.x + u * q.lms_tr.x) + v * ((1 - u) * q.lms_bl.x + u * q.lms_br.x);
      const double y = (1 - v) * ((1 - u) * q.lms_tl.y + u * q.lms_tr.y) + v * ((1 - u) * q.lms_bl.y + u * q.lms_br.y);
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      const int32_t xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
      if (!(xi > 0 && xi < image.width - 1 && yi > 0 && yi < image.height - 1)) continue;
      ++counted;
      if (off_background_pixel(image, xi, yi, stats)) ++content;
    }
  }
  return content > counted * 55 / 100;
}

bool model_fits_page(const rect_fit& m, const image_record& image) {
  if (m.left == -kSentinel || m.right == kSentinel || m.top == -kSentinel || m.bottom == kSentinel) return false;
  if (std::fabs(m.slope) > 1.0) return false;
  const double c = 1.0 / std::sqrt(1.0 + m.slope * m.slope);
  return (m.bottom - m.top) * c >= 2.0 * image.y_dpi && (m.right - m.left) * c >= 2.0 * image.x_dpi;
}

void preserve_page_corners(const page_quad& q, int32_t width, int32_t height, page_edge_state* edges) {
  const double right = width - 1.0, bottom = height - 1.0;
  // x on the line a-b at row y, and y at column x.
  auto x_at = [](const quad_point& a, const quad_point& b, double y) {
    return a.y == b.y ? a.x : a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
  };
  auto y_at = [](const quad_point& a, const quad_point& b, double x) {
    return a.x == b.x ? a.y : a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
  };
  struct Corner {
    const quad_point& p;
    const quad_point& along_y;  // the neighbour across the top or bottom side
    const quad_point& along_x;  // the neighbour across the left or right side
    bool left, top;
  };
  const Corner corners[4] = {{q.tl, q.bl, q.tr, true, true},
                             {q.tr, q.br, q.tl, false, true},
                             {q.bl, q.tl, q.br, true, false},
                             {q.br, q.tr, q.bl, false, false}};
  for (const Corner& c : corners) {
    const bool x_out = c.left ? c.p.x < 0 : c.p.x >= width;
    const bool y_out = c.top ? c.p.y < 0 : c.p.y >= height;
    if (!x_out && !y_out) {
      bitonal::add_general_point(edges, c.p.x, c.p.y);
    } else if (x_out) {
      const double bx = c.left ? 0.0 : right;
      bitonal::add_general_point(edges, bx, y_at(c.p, c.along_y, bx));
      bitonal::add_general_point(edges, bx, y_at(c.p, c.along_x, bx));
    } else {
      const double by = c.top ? 0.0 : bottom;
      bitonal::add_general_point(edges, x_at(c.p, c.along_y, by), by);
      bitonal::add_general_point(edges, x_at(c.p, c.along_x, by), by);
    }
  }
}

/*---------------------------------------------------------------------*
 *       Side points the passes keep and their preliminary lines       *
 *---------------------------------------------------------------------*/

namespace {

int32_t round_up4(int32_t v) { return ((v + 3) / 4) * 4; }
int32_t round_down4(int32_t v) { return (v / 4) * 4; }

bool has_straight_point_near(const edge_point_list& list, int32_t y_lo, int32_t y_hi, int32_t x_lo, int32_t x_hi) {
  for (int32_t i = list.count - 1; i >= 0; --i) {
    const fit_point& p = list.points[i];
    if (p.tag != kFirstGroup) continue;
    const auto x = static_cast<int64_t>(p.x), y = static_cast<int64_t>(p.y);
    if (y >= y_lo && y < y_hi && x >= x_lo && x < x_hi) return true;
  }
  return false;
}

void keep_side_backed_top_bottom_edges(const page_edge_state& edges, int32_t x, int32_t height, int32_t x_dpi,
                                       int32_t y_dpi, int32_t* top_edge, int32_t* bottom_edge) {
  const int32_t qx = x_dpi / 4, qy = y_dpi / 4;
  auto backed = [&](int32_t y_lo, int32_t y_hi) {
    return has_straight_point_near(edges.left, y_lo, y_hi, x - qx + 1, x + 1) ||
           has_straight_point_near(edges.right, y_lo, y_hi, x, x + qx);
  };
  const int32_t t = top_edge[x], b = bottom_edge[x];
  if (t >= 0 && !backed(t, t + qy)) top_edge[x] = -2;
  if (b >= 1 && b <= height - 1 && !backed(b - qy + 1, b + 1)) bottom_edge[x] = -2;
}

int32_t preliminary_side_lines(const page_detect_settings& s, int32_t W, int32_t H, const page_edge_state& edges,
                               tetragon::side_lines* lines, bool* fitted) {
  const edge_point_list* lists[4] = {&edges.left, &edges.right, &edges.top, &edges.bottom};
  double tolerance[4];
  bitonal::side_tolerances(edges, tolerance);
  int32_t most = 0;
  for (const edge_point_list* l : lists) most = std::max(most, l->count);
  std::vector<int32_t> xs, ys;
  try {
    xs.resize(static_cast<size_t>(std::max(most, 1)));
    ys.resize(static_cast<size_t>(std::max(most, 1)));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  double* out[4][2] = {{&lines->left_a, &lines->left_b},
                       {&lines->right_a, &lines->right_b},
                       {&lines->top_a, &lines->top_b},
                       {&lines->bottom_a, &lines->bottom_b}};
  *fitted = false;
  for (int k = 0; k < 4; ++k) {
    const int32_t n = tetragon::collect_inner_points(s.offsets.left, W - s.offsets.right, s.offsets.top,
                                                     H - s.offsets.bottom, lists[k]->count, lists[k]->points,
                                                     xs.data(), ys.data());
    double a = 0.0, b = 0.0;
    int32_t first = 0, last = 0, valid = 0;
    // Left and right as x over y, top and bottom as y over x.
    const int32_t r = k < 2 ? fit_line_with_outlier_removal(ys.data(), xs.data(), n, n / 4, tolerance[k], &a, &b,
                                                            &first, &last, &valid)
                            : fit_line_with_outlier_removal(xs.data(), ys.data(), n, n / 4, tolerance[k], &a, &b,
                                                            &first, &last, &valid);
    if (r < 0) return r;
    if (valid == 0) return 0;
    *out[k][0] = a;
    *out[k][1] = b;
  }
  *fitted = true;
  return 0;
}

}  // namespace

/*---------------------------------------------------------------------*
 *                            Sampling steps                           *
 *---------------------------------------------------------------------*/

search_steps choose_search_steps(const page_detect_settings& s, bool white, int32_t width, int32_t height) {
  search_steps out;
  int32_t base = white ? s.step_white_bkg : s.step_black_bkg;
  const bool wants_content = s.auto_deskew_content == 1 || s.requested_rotation != 0.0;
  out.preserve_corners =
      wants_content ? (white ? s.preserve_page_corners_white : s.preserve_page_corners_black) : 0;
  out.fine = wants_content && out.preserve_corners == 0;
  if (out.fine) base = std::min(s.step_black_bkg, s.step_white_bkg);
  out.base = side_search::page_size_step(s, base, width, height);
  const int32_t limit = std::max(1, std::min(width, height));
  out.first = static_cast<int32_t>(std::clamp<int64_t>(out.fine ? 2 : 2 * int64_t{s.step_black_bkg}, 1, limit));
  return out;
}

namespace {

/*---------------------------------------------------------------------*
 *                  The search's state over its passes                 *
 *---------------------------------------------------------------------*/

// The private copy a pass stretches when the scan must come back
// unchanged; freed with the search.
struct owned_image {
  image_record record;
  owned_image() { init_image_record(&record); }
  ~owned_image() { free_image_record(&record); }
  owned_image(const owned_image&) = delete;
  owned_image& operator=(const owned_image&) = delete;
};

// What every pass of one search reads: the bounded settings, the steps,
// the rows and columns traced, the edge arrays and the known-background map
// the tracer context points into, and the page a pass may stretch. traced
// is the image the passes trace: the working image, or its stretched form
// once a pass has stretched the page it shares its pixels with.
struct gray_search {
  const image_record* working = nullptr;
  const bkg_channel_stats* stats = nullptr;
  page_edge_state* edges = nullptr;
  page_detect_settings s{};
  search_steps steps;
  int32_t min_neighbours = 0;  // an edge point with fewer goes after the fit
  int32_t quota = 0;           // row points a coarse pass needs to go on
  int32_t first_row = 0, last_row = 0;
  int32_t y_first = 0, y_last = 0;
  int32_t mask_radius = 0;     // corner-mask radius in pixels, 0 none
  side_search::edge_arrays arrays;
  known_background map;
  tracer_context t{};
  image_record* input = nullptr;  // the scan a stretch may write, may be null
  bool in_place = false, diagnostics = false, shares_input = true;
  const image_record* traced = nullptr;
  owned_image private_page;
};

// What one pass hands to the next: its step, the model and region the
// tracers keep to, the rectangle chosen, and whether the one further pass
// from an emptied model has been run.
struct pass_state {
  int32_t step = 1;
  rect_fit current{};
  page_quad region{};
  side_search::page_rect_choice choice;
  bool further_pass = false;
};

// The step of the next, finer pass (half this one, not below the base), or
// 0 once the base step has been searched and the search ends.
int32_t next_pass_step(int32_t step, int32_t base) { return step > base ? std::max(base, step / 2) : 0; }

// The settings bounded by the image, the steps, the map and the arrays; 0,
// or -1 without memory (the edge state then stays as it was).
int32_t start_gray_search(const image_record& working, const page_detect_settings& given,
                          const bkg_channel_stats& stats, page_edge_state* edges, const page_picture* picture,
                          gray_search* g) {
  const int32_t W = working.width, H = working.height;
  g->working = g->traced = &working;
  g->stats = &stats;
  g->edges = edges;
  g->input = picture != nullptr ? picture->input : nullptr;
  g->in_place = g->input != nullptr && picture->stretch_in_place;
  g->diagnostics = g->input != nullptr && picture->diagnostics;
  g->shares_input = g->input == nullptr || g->input->pixels == working.pixels;
  page_detect_settings& s = g->s;
  s = bitonal::bounded_search_settings(given, W, H);
  s.band_left = std::min(s.band_left, W / 2);
  s.band_top = std::min(s.band_top, H / 2);
  const bool white = white_background(s, stats);
  g->min_neighbours = white ? s.min_num_edge_neighbors_white_bkg : s.min_num_edge_neighbors_black_bkg;
  g->steps = choose_search_steps(s, white, W, H);
  g->quota = s.min_num_lms_edges / 4;
  g->first_row = round_up4(s.offsets.top + 1);
  g->last_row = round_down4(H - s.offsets.bottom - 2);
  g->y_first = s.offsets.top + 1;
  g->y_last = H - s.offsets.bottom - 2;
  g->mask_radius = static_cast<int32_t>(int64_t{working.x_dpi} * s.corner_mask_rad / 200);
  if (!g->map.reset(W, H)) return -1;
  if (side_search::prepare_side_search(W, H, &g->arrays, edges) != 0) return -1;
  const int32_t* streaks = edges->column_count >= W ? edges->streak_columns : nullptr;
  g->t = make_tracer_context(working, stats, s, streaks, nullptr, &g->map);
  return 0;
}

bool masked(const gray_search& g, int32_t x, int32_t y) {
  return g.mask_radius > 0 && tetragon::near_corner_mask(g.s.reserved, g.mask_radius, x, y) == 1;
}

/*---------------------------------------------------------------------*
 *                     One pass: rows, then columns                    *
 *---------------------------------------------------------------------*/

// Traces the rows of a pass and collects their side points; answers the
// span of columns the column tracing covers (left and right edge rounded
// out to the step, both 0 when no row has a side).
std::pair<int32_t, int32_t> trace_pass_rows(gray_search& g, const pass_state& p) {
  const page_detect_settings& s = g.s;
  const int32_t W = g.working->width, step = p.step;
  int32_t* left = g.arrays.left.data();
  int32_t* right = g.arrays.right.data();
  int32_t L = INT32_MAX, R = -1;
  for (int32_t y = g.first_row; y <= g.last_row; y += step) {
    trace_row_edges(g.t, p.current, p.region, y, left, right);
    if (left[y] >= 0 && masked(g, left[y], y)) left[y] = -2;
    if (right[y] >= 1 && right[y] <= W - 1 && masked(g, right[y], y)) right[y] = -2;
    if (left[y] >= 0) L = std::min(L, left[y]);
    if (right[y] > 0 && right[y] < W) R = std::max(R, right[y]);
  }
  const int32_t half_step = step / 2;
  if (L == INT32_MAX || R < 0) {
    L = R = 0;
  } else {
    L = std::max(((L - half_step) / step) * step, ((s.offsets.left + step + 2) / step) * step);
    R = std::min(((W - s.offsets.right - 4) / step) * step, ((R + half_step) / step) * step);
  }
  bitonal::collect_row_edge_points(s, {g.first_row + step, g.last_row - step, step}, W - 2, L, R, g.arrays, g.edges);
  return {L, R};
}

// Traces the columns L .. R of a pass and collects their top and bottom
// points.
void trace_pass_columns(gray_search& g, const pass_state& p, int32_t L, int32_t R) {
  const page_detect_settings& s = g.s;
  const image_record& image = *g.working;
  const int32_t H = image.height, step = p.step;
  int32_t* top = g.arrays.top.data();
  int32_t* bottom = g.arrays.bottom.data();
  int32_t T = INT32_MAX, B = -1;
  for (int32_t x = L; x <= R && R > 0; x += step) {
    trace_column_edges(g.t, p.current, p.region, {g.y_first, g.y_last, round_up4(g.y_first), round_down4(g.y_last)},
                       x, top, bottom);
    if (top[x] >= 0 && masked(g, x, top[x])) top[x] = -2;
    if (bottom[x] >= 1 && bottom[x] <= H - 1 && masked(g, x, bottom[x])) bottom[x] = -2;
    if (s.remove_mid_top_bottom_edges == 1) {
      keep_side_backed_top_bottom_edges(*g.edges, x, H, image.x_dpi, image.y_dpi, top, bottom);
    }
    if (top[x] >= 0) T = std::min(T, top[x]);
    if (bottom[x] > 0 && bottom[x] <= H - 1) B = std::max(B, bottom[x]);
  }
  const int32_t half_step = step / 2;
  if (T == INT32_MAX || B < 0) {
    T = B = 0;
  } else {
    T = std::max(0, ((T - half_step) / step) * step);
    B = std::min(((B + half_step) / step) * step, ((H - 1) / step) * step);
  }
  bitonal::collect_column_edge_points(s, {L + step, R - step, step}, H - 2, T, B, g.arrays, g.edges);
}

/*---------------------------------------------------------------------*
 *                Stretch onto the regular quadrilateral               *
 *---------------------------------------------------------------------*/

// Stretches the page and its side points from the tetragon of the
// preliminary lines onto the regularised quadrilateral: the scan itself
// when asked to, else a private copy, which the later passes then trace
// when the working image shares the scan's pixels.
int32_t stretch_pass(gray_search& g, const tetragon::side_lines& lines) {
  quad_point tetra[4], regular[4], centre{};
  int32_t r = tetragon::regularise_tetragon(lines, tetra, &centre, regular);
  if (r < 0) return r;
  if (g.diagnostics) {
    // A picture that cannot be written is no reason to fail the page.
    (void)draw_edge_diagnostics(kTetragonEdgesPath, g.s, *g.input, *g.edges, centre, tetra, regular);
  }
  image_record* target = g.in_place ? g.input : &g.private_page.record;
  if (!g.in_place && g.private_page.record.pixels == nullptr &&
      (r = clone_image(*g.traced, &g.private_page.record)) != 0) {
    return r;
  }
  // A difference image is traced but the scan is what is stretched in
  // place: its own pixels move, so the page never receives the
  // difference picture.
  const image_record& source = g.in_place && !g.shares_input ? *g.input : *g.traced;
  if ((r = stretch_tetragon(source, tetra, regular, target, g.edges)) != 0) return r;
  if (g.diagnostics) (void)write_bmp_file(kStretchedPagePath, *target);
  if (g.shares_input && !g.in_place && g.traced != target) {
    g.traced = target;
    g.t.image = g.traced;
  }
  return 0;
}

/*---------------------------------------------------------------------*
 *                       One pass and its verdict                      *
 *---------------------------------------------------------------------*/

// One pass at p->step: trace, gate on the preliminary lines, stretch,
// choose the rectangle and check it. *next is the step of the pass to run
// next, 0 when the search ends. 0, or the negative result of a stage.
int32_t run_pass(gray_search& g, pass_state* p, page_quad* quad, int32_t* next) {
  const int32_t W = g.working->width, H = g.working->height, base = g.steps.base;
  *next = 0;
  g.arrays.reset();
  for (edge_point_list* l : {&g.edges->left, &g.edges->right, &g.edges->top, &g.edges->bottom}) l->count = 0;
  const auto [L, R] = trace_pass_rows(g, *p);
  if (g.edges->left.count + g.edges->right.count < g.quota && p->step > base) {
    *next = base;
    return 0;
  }
  trace_pass_columns(g, *p, L, R);
  // Preliminary per-side lines gate the pass; the page and its side
  // points are then stretched from their tetragon onto the regularised
  // quadrilateral before the joint fit.
  tetragon::side_lines lines{};
  bool fitted = false;
  int32_t r = preliminary_side_lines(g.s, W, H, *g.edges, &lines, &fitted);
  if (r < 0) return r;
  if (!fitted) {
    p->choice.found = false;
    *next = next_pass_step(p->step, base);
    return 0;
  }
  if ((r = stretch_pass(g, lines)) != 0) return r;
  p->choice = side_search::choose_page_rect(g.s, g.edges);
  const rect_fit& best = p->choice.rect;
  if (!p->choice.found || best.support < g.s.min_num_lms_edges) return 0;
  p->current = best;
  if (!model_fits_page(best, *g.working)) {
    *next = next_pass_step(p->step, base);
    return 0;
  }
  bitonal::rect_fit_corners(best, quad);
  if (content_inside(*g.traced, *quad, *g.stats) || p->step <= base || p->further_pass) return 0;
  // No content inside the model: one further pass at the base step from
  // the model with each side moved an inch inwards.
  rect_fit inner = best;
  const double inch = g.working->x_dpi * std::sqrt(1.0 + best.slope * best.slope);
  inner.left += inch, inner.right -= inch, inner.top += inch, inner.bottom -= inch;
  page_quad from{};
  bitonal::rect_fit_corners(inner, &from);
  p->region.tl = from.lms_tl, p->region.tr = from.lms_tr, p->region.bl = from.lms_bl, p->region.br = from.lms_br;
  p->further_pass = true;
  *next = base;
  return 0;
}

}  // namespace

/*---------------------------------------------------------------------*
 *                           The whole search                          *
 *---------------------------------------------------------------------*/

int32_t find_page_sides(const image_record& working, const page_detect_settings& given,
                        const bkg_channel_stats& stats, page_skew_result* skew, page_quad* quad,
                        page_edge_state* edges, const page_picture* picture) {
  const int32_t W = working.width, H = working.height;
  if (W <= 0 || H <= 0 || working.rows == nullptr) return -4;
  gray_search g;
  int32_t r = start_gray_search(working, given, stats, edges, picture, &g);
  if (r != 0) return r;
  const page_detect_settings& s = g.s;

  pass_state p;
  p.step = g.steps.first;
  p.region.tl = p.region.tr = p.region.bl = p.region.br = {static_cast<double>(W / 2), static_cast<double>(H / 2)};
  for (;;) {
    int32_t next = 0;
    if ((r = run_pass(g, &p, quad, &next)) < 0) return r;
    if (next == 0) break;
    p.step = next;
  }

  side_search::finish_side_search(s, {W, H, p.step, g.min_neighbours, pageprep::kDegreesPerRadian}, p.choice, skew,
                                  quad, edges);
  if (g.steps.preserve_corners == 1) preserve_page_corners(*quad, W, H, edges);
  if (s.Remove_Shadows == 1) {
    if ((r = remove_shadows(s, *g.traced, stats, *quad, edges)) < 0) return r;
    fit_sides_at_angle(s.lms_tube_width, s.min_page_rect_support, -1, s.lms_outside_margin, s.passthrough_angle, W, H,
                       skew->angle, skew, edges, quad);
    bitonal::deskewed_bounds_and_corners(s.passthrough_angle, W, H, *edges, nullptr, skew, quad);
  }
  return 0;
}

}  // namespace gray
