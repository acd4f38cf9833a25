// Synthetic health targets; see HealthTargetImages.h.
#include "HealthTargetImages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "pageprep/ImageRecord.h"
#include "pageprep/Smoothing.h"

namespace health_test {
namespace {

// Each character's nine elements (bar, space, ..., bar), 'w' wide.
struct pattern {
  char c;
  // Nine letters must be present; code39_runs takes the even positions as bars and the odd ones as
  // spaces.
  const char* elements;
};
constexpr pattern kPatterns[] = {
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"}, {'4', "nnnwwnnnw"},
    {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"}, {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"},
    {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"}, {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"},
    {'F', "nnwnwwnnn"}, {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"}, {'O', "wnnnwnnwn"},
    {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"}, {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"},
    {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"}, {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"},
    {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'*', "nwnnwnwnn"},
    {'$', "nwnwnwnnn"}, {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"},
};

struct point {
  double x, y;
};
using polygon = std::vector<point>;

// A point is inside when the cross products with the edges all have one sign. Since the sign
// itself is free, both corner orders work.
bool inside(const polygon& p, double x, double y) {
  // Convex polygon, corners in either order.
  int sign = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const point& a = p[i];
    const point& b = p[(i + 1) % p.size()];
    const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    // A point on the line of an edge belongs to neither side, so points on the border count as
    // inside.
    if (cross == 0) continue;
    const int s = cross > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return true;
}

// The scanner: sheet point (inches * dpi) to image pixel and back.
struct scanner {
  // Centre of the image, and cosine and sine of the skew angle.
  double cx, cy, c, s;
  // The band's limits are image rows before the skew; stretch is the share added to its height.
  double band0, band1, stretch;
  // Stretches the rows first, then rotates about the centre. With a band from 800 to 1200 and
  // stretch 0.02, row 1000 moves to 1004 and row 1300 by the whole extra length to 1308.
  point forward(point p) const {
    double y = p.y;
    if (y >= band1) y += (band1 - band0) * stretch;
    else if (y > band0) y = band0 + (y - band0) * (1 + stretch);
    const double dx = p.x - cx, dy = y - cy;
    return {cx + c * dx - s * dy, cy + s * dx + c * dy};
  }
  // Undoes forward in the opposite order: rotation first, then the stretch. The band is met here
  // at its stretched size, 800 to 1208 in the same example, so row 1308 returns to 1300.
  point backward(point q) const {
    const double dx = q.x - cx, dy = q.y - cy;
    double x = cx + c * dx + s * dy, y = cy - s * dx + c * dy;
    const double stretched_end = band1 + (band1 - band0) * stretch;
    if (y >= stretched_end) y -= (band1 - band0) * stretch;
    else if (y > band0) y = band0 + (y - band0) / (1 + stretch);
    return {x, y};
  }
};

// One barcode as rectangles along a direction: origin is the first bar's
// outer corner; (ux, uy) the reading direction, (vx, vy) across the bars.
void add_barcode(std::vector<polygon>* shapes, const std::string& text, double narrow, double height, point origin,
                 point u, point v) {
  std::vector<int32_t> bars, spaces;
  code39_runs(text, 1, 3, &bars, &spaces);
  double at = 0;
  for (size_t k = 0; k < bars.size(); ++k) {
    // Runs are counted in narrow units (1 and 3) and scaled here, so a fractional narrow width
    // adds up no rounding error from bar to bar.
    const double a = at * narrow, b = (at + bars[k]) * narrow;
    shapes->push_back({{origin.x + u.x * a, origin.y + u.y * a},
                       {origin.x + u.x * b, origin.y + u.y * b},
                       {origin.x + u.x * b + v.x * height, origin.y + u.y * b + v.y * height},
                       {origin.x + u.x * a + v.x * height, origin.y + u.y * a + v.y * height}});
    at += bars[k] + spaces[k];
  }
}

// Length in narrow units. The default portrait text has 12 characters of 15 units (six narrow,
// three wide) and 11 gaps of 1, together 191.
double symbol_length(const std::string& text) {
  std::vector<int32_t> bars, spaces;
  code39_runs(text, 1, 3, &bars, &spaces);
  double n = 0;
  for (size_t k = 0; k < bars.size(); ++k) n += bars[k] + spaces[k];
  return n;
}

}  // namespace

void code39_runs(const std::string& text, int32_t narrow, int32_t wide, std::vector<int32_t>* bars,
                 std::vector<int32_t>* spaces) {
  bars->clear();
  spaces->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char* e = nullptr;
    for (const pattern& p : kPatterns)
      if (p.c == text[i]) e = p.elements;
    // A character without a pattern adds no runs.
    if (e == nullptr) continue;
    for (int k = 0; k < 9; ++k) {
      const int32_t w = e[k] == 'w' ? wide : narrow;
      if (k % 2 == 0) bars->push_back(w);
      else spaces->push_back(w);
    }
    // The gap after a character is its fifth space, which pairs it with the fifth bar and lets
    // callers walk both lists with one index. After the last character it is 0.
    spaces->push_back(i + 1 < text.size() ? narrow : 0);
  }
}

// Builds the shapes in upright pixels, marks the image pixels they cover, then sets the paper and
// ink levels. Blur comes before noise, so the noise is not smoothed away, and colour is made last
// from the finished gray image.
image_record make_health_target(const target_options& o) {
  // The target is drawn upright (portrait); a landscape target is the same
  // drawing turned a quarter turn counter-clockwise onto the landscape sheet.
  const double r = o.dpi;
  // A landscape sheet of 11 x 8.5 inches as scanned is drawn as 8.5 x 11.
  const double sheet_w = o.landscape ? o.height_inches : o.width_inches;  // upright drawing size
  const double sheet_h = o.landscape ? o.width_inches : o.height_inches;
  const std::string text = !o.text.empty() ? o.text : o.landscape ? "*ZELKORH10L*" : "*ZELKORH10P*";
  // 4 pixels at 200 dpi; below 100 dpi the floor of 2 holds.
  const double narrow = o.narrow > 0 ? o.narrow : std::max(2, o.dpi / 50);
  const double length = symbol_length(text) * narrow;
  const double bar_h = 0.3 * r, margin = 0.3 * r;
  const double W = sheet_w * r, H = sheet_h * r;
  std::vector<polygon> shapes;
  // Top (reads to the right), right (down), bottom (to the left), left (up).
  add_barcode(&shapes, text, narrow, bar_h, {(W - length) / 2, margin}, {1, 0}, {0, 1});
  // The origin is the lower right corner with both directions negated, which makes this the top
  // barcode turned by 180 degrees.
  add_barcode(&shapes, text, narrow, bar_h, {(W + length) / 2, H - margin}, {-1, 0}, {0, -1});
  if (o.draw_side_barcodes) {
    add_barcode(&shapes, text, narrow, bar_h, {W - margin, (H - length) / 2}, {0, 1}, {-1, 0});
    add_barcode(&shapes, text, narrow, bar_h, {margin, (H + length) / 2}, {0, -1}, {1, 0});
  }
  if (o.draw_frame) {
    // Printed rules inside the top and bottom barcodes, across the scanned
    // sheet's columns (upright columns of a landscape sheet): every column
    // between the barcodes' outer edges crosses some ink, so the dark level
    // of the background profile is that of the ink everywhere.
    const double t = std::max(2, o.dpi / 100), inset = margin + bar_h + 0.1 * r, m = margin / 2;
    if (!o.landscape) {
      shapes.push_back({{m, inset}, {W - m, inset}, {W - m, inset + t}, {m, inset + t}});
      shapes.push_back({{m, H - inset - t}, {W - m, H - inset - t}, {W - m, H - inset}, {m, H - inset}});
    } else {
      shapes.push_back({{inset, m}, {inset + t, m}, {inset + t, H - m}, {inset, H - m}});
      shapes.push_back({{W - inset - t, m}, {W - inset, m}, {W - inset, H - m}, {W - inset - t, H - m}});
    }
  }
  if (o.draw_lines) {
    // Two lines from upper left to lower right; a column crosses each over
    // 80/200 inch, 485/200 inch apart.
    const double run = 80.0 / 200 * r, gap = 485.0 / 200 * r;
    // The lines fall by x1 - x0 over the same distance across, hence 45 degrees. On a letter page
    // at 200 dpi they run from column 260 to 1440, and the second one ends at row 2025 of 2200.
    const double x0 = 1.3 * r, x1 = W - 1.3 * r, y0 = 1.0 * r;
    for (double offset : {0.0, run + gap}) {
      const double top = y0 + offset;
      shapes.push_back({{x0, top}, {x1, top + (x1 - x0)}, {x1, top + (x1 - x0) + run}, {x0, top + run}});
    }
  }
  // The upright drawing's pixel size and the scanned image's.
  const int32_t up_w = static_cast<int32_t>(W), up_h = static_cast<int32_t>(H);
  const int32_t img_w = o.landscape ? up_h : up_w, img_h = o.landscape ? up_w : up_h;
  // A quarter turn counter-clockwise takes the upright top left corner to the bottom left of the
  // image; from_image must remain its exact inverse.
  auto to_image = [&](point p) -> point { return o.landscape ? point{p.y, up_w - 1 - p.x} : p; };
  auto from_image = [&](point q) -> point { return o.landscape ? point{up_w - 1 - q.y, q.x} : q; };
  const double a = o.skew_degrees * 3.14159265358979 / 180;
  // The scanner works on image points, after to_image, so the stretched band lies across the sheet
  // as scanned in both orientations.
  const scanner sc{img_w / 2.0, img_h / 2.0, std::cos(a), std::sin(a), o.stretch_from * r, o.stretch_to * r, o.stretch};
  std::vector<uint8_t> ink(static_cast<size_t>(img_w) * img_h, 0);
  for (const polygon& shape : shapes) {
    double minx = 1e18, miny = 1e18, maxx = -1e18, maxy = -1e18;
    polygon in_image;
    for (const point& p : shape) {
      const point q = sc.forward(to_image(p));
      minx = std::min(minx, q.x), maxx = std::max(maxx, q.x);
      miny = std::min(miny, q.y), maxy = std::max(maxy, q.y);
    }
    // Limits the pixel test to the box round the mapped corners, one pixel wider and cut to the
    // image.
    const int32_t ys = std::max(0, static_cast<int32_t>(miny) - 1), ye = std::min(img_h - 1, static_cast<int32_t>(maxy) + 1);
    const int32_t xs = std::max(0, static_cast<int32_t>(minx) - 1), xe = std::min(img_w - 1, static_cast<int32_t>(maxx) + 1);
    for (int32_t y = ys; y <= ye; ++y)
      for (int32_t x = xs; x <= xe; ++x) {
        // Going back from pixel centres to the drawing decides each pixel of the box once, so a
        // stretched shape gets no holes. Shapes may overlap, as ink is set but not cleared.
        const point p = from_image(sc.backward({x + 0.5, y + 0.5}));
        if (inside(shape, p.x, p.y)) ink[static_cast<size_t>(y) * img_w + x] = 1;
      }
  }
  image_record gray;
  init_image_record(&gray);
  alloc_image(&gray, 8, 1, img_w, img_h, o.dpi, o.dpi, 0, 0);
  std::vector<int32_t> darker(static_cast<size_t>(img_w), 0);
  for (int32_t c : o.streak_columns)
    if (c >= 0 && c < img_w) darker[static_cast<size_t>(c)] = o.streak_depth;
  for (int32_t y = 0; y < img_h; ++y)
    for (int32_t x = 0; x < img_w; ++x) {
      // Ramp and streaks darken the paper but not the ink. With ramp 30 on 1700 columns, column
      // 850 loses 30 * 850 / 1699 = 15 levels. A single column would divide by 0 and gets no ramp.
      const int32_t paper = o.paper - (img_w > 1 ? o.ramp * x / (img_w - 1) : 0) - darker[static_cast<size_t>(x)];
      gray.rows[y][x] = static_cast<uint8_t>(ink[static_cast<size_t>(y) * img_w + x] ? o.ink : paper);
    }
  if (o.blur) {
    image_record smooth;
    init_image_record(&smooth);
    alloc_image(&smooth, 8, 1, img_w, img_h, o.dpi, o.dpi, 0, 0);
    smooth_image_3x3(gray, &smooth);
    free_image_record(&gray);
    // The record is handed over with its rows, so smooth must not be freed here.
    gray = smooth;
  }
  if (o.noise > 0) {
    // The fixed seed gives repeated calls with the same options the same noise.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int32_t> d(-o.noise, o.noise);
    for (int32_t y = 0; y < img_h; ++y)
      for (int32_t x = 0; x < img_w; ++x) gray.rows[y][x] = static_cast<uint8_t>(std::clamp(gray.rows[y][x] + d(rng), 0, 255));
  }
  if (!o.colour) return gray;
  image_record colour;
  init_image_record(&colour);
  alloc_image(&colour, 24, 3, img_w, img_h, o.dpi, o.dpi, 0, 0);
  for (int32_t y = 0; y < img_h; ++y)
    for (int32_t x = 0; x < img_w; ++x) {
      const int32_t v = gray.rows[y][x];
      // The channels differ a little, as paper 230 becomes 224, 230 and 234; the middle one keeps
      // the gray level.
      colour.rows[y][3 * x] = static_cast<uint8_t>(std::max(0, v - 6));
      colour.rows[y][3 * x + 1] = static_cast<uint8_t>(v);
      colour.rows[y][3 * x + 2] = static_cast<uint8_t>(std::min(255, v + 4));
    }
  free_image_record(&gray);
  return colour;
}

}  // namespace health_test
