// Block building and classification: each component becomes a block; shape
// tests keep specks, solid areas, straight lines and oversized blocks out of
// the network; the rest is classified on its whole box or, for elongated and
// busy blocks, on a row of square windows along its longer side.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pageprep/NumericConstants.h"

#include "Detector.h"

namespace tarn::handprint {
namespace {

// A clear bit is ink and bit 7 is the leftmost pixel of a byte: x = 10 tests mask 0x20 of byte 1.
bool InkAt(const image_record& image, int x, int y) {
  return (image.rows[y][x >> 3] & (0x80 >> (x & 7))) == 0;
}

// Wipes the bytes of a box back to background after a block was drawn.
void RestoreBox(image_record& work, const block_record& b) {
  // Whole bytes are wiped, so up to seven pixels beside the box go too. That is harmless because
  // the work image holds one block at a time.
  for (int y = b.top; y <= b.bottom; ++y)
    std::memset(work.rows[y] + b.left / 8, 0xFF, static_cast<size_t>(b.right / 8 - b.left / 8 + 1));
}

// The margin is cut to whole hundredths, so 0.579 gives confidence 57. A confidence equal to
// min_confidence still gets a hand or machine verdict.
void ApplyOutputs(block_record& b, double hand, double machine, const detector_parameters& p) {
  const double values[2] = {hand, machine};
  int winner = 0;
  const double margin = netengine::best_output_margin(values, 2, &winner);
  b.confidence = static_cast<int32_t>(margin * 100.0);
  b.hand_score = hand;
  b.machine_score = machine;
  if (b.confidence < p.min_confidence)
    b.cls = BLOCK_UNCERTAIN;
  else
    b.cls = winner == 0 ? BLOCK_HAND : BLOCK_MACHINE;
}

// Just the second row of outputs is handed back, as hand then machine. The array starts at zero,
// so a row the engine leaves alone reads as 0, 0.
int ClassifyBox(const classifier_context& ctx, int left, int top, int right, int bottom,
                int flag, double* hand, double* machine) {
  double outputs[2][netengine::kMaxOutputs] = {};
  const int rc = netengine::classify_box_with_network(
      *ctx.work, left, top, right, bottom, ctx.params->rotations,
      static_cast<uint32_t>(ctx.params->network_slots), flag, ctx.slots, 2, ctx.scratch,
      ctx.use_vector, outputs);
  *hand = outputs[1][0];
  *machine = outputs[1][1];
  return rc;
}

int ClassifyWhole(block_record& b, const classifier_context& ctx) {
  if (const int rc = draw_runs_bitonal(*ctx.work, *b.component); rc < 0) return rc;
  double hand = 0, machine = 0;
  const int rc = ClassifyBox(ctx, b.left, b.top, b.right, b.bottom, b.network_flag, &hand, &machine);
  // Wiped before the result is looked at, so a failed call leaves no ink behind either.
  RestoreBox(*ctx.work, b);
  if (rc < 0) return rc;
  // With bit 0 of network_slots clear, the scores are dropped and the block keeps the class the
  // caller gave it.
  if (ctx.params->network_slots & 1) ApplyOutputs(b, hand, machine, *ctx.params);
  return 0;
}

int ClassifyByWindows(block_record& b, const classifier_context& ctx) {
  if (const int rc = draw_runs_bitonal(*ctx.work, *b.component); rc < 0) return rc;
  const int w = b.width, h = b.height;
  int s, n, dx = 0, dy = 0;
  // Compares active_rows / h with active_columns / w by cross-multiplying, which avoids rounding;
  // the 64-bit products cannot overflow. The larger share picks the direction in which the windows
  // advance.
  if (static_cast<long long>(b.active_rows) * w >= static_cast<long long>(b.active_columns) * h) {
    s = h;
    // Rounded up: a block 100 wide and 30 high gets 4 windows.
    n = (w + h - 1) / h;
    // The step is rounded up too: (100 - 30 + 2) / 3 = 24. The starts are then 0, 24, 48 and 72
    // from the left edge, and the last is pulled back to 69 so that it ends on the right edge. A
    // single window needs no step, and the test avoids dividing by zero.
    if (n > 1) dx = (w - h + n - 2) / (n - 1);
  } else {
    s = w;
    n = (h + w - 1) / w;
    if (n > 1) dy = (h - w + n - 2) / (n - 1);
  }
  double hand_sum = 0, machine_sum = 0;
  int count = 0;
  for (int k = 0; k < n; ++k) {
    const int x0 = std::min(b.left + k * dx, b.right - s);
    const int y0 = std::min(b.top + k * dy, b.bottom - s);
    double hand = 0, machine = 0;
    const int rc = ClassifyBox(ctx, x0, y0, x0 + s, y0 + s, b.network_flag, &hand, &machine);
    if (rc < 0) {
      RestoreBox(*ctx.work, b);
      return rc;
    }
    if (ctx.params->network_slots & 1) {
      hand_sum += hand;
      machine_sum += machine;
      ++count;
    }
  }
  RestoreBox(*ctx.work, b);
  // The verdict comes from the mean over the windows. With no scores collected it is formed from
  // 0, 0, whereas ClassifyWhole leaves the class alone in that case.
  if (count > 0) ApplyOutputs(b, hand_sum / count, machine_sum / count, *ctx.params);
  else ApplyOutputs(b, 0.0, 0.0, *ctx.params);
  return 0;
}

}  // namespace

// Gets direction and shape from second moments, summed per run in closed form instead of per
// pixel. Elongation is the smaller spread divided by the larger: 0 for a one-pixel line, 1 for a
// shape equally spread both ways.
void principal_axis(const component_record& c, double* angle, double* elongation) {
  const double n = c.pixels;
  if (n <= 0) {
    *angle = 0;
    *elongation = 1;
    return;
  }
  double sy = 0, sx = 0, syy = 0, sxx = 0, sxy = 0;
  for (const pixel_run& r : c.runs) {
    const double y = r.row, a = r.first, b = r.last;
    const double count = b - a + 1;
    // For a run from 3 to 5 this is 8 * 3 / 2 = 12, the sum of its columns; the squares below give
    // (330 - 30) / 6 = 50 = 9 + 16 + 25.
    const double sum_x = (a + b) * count / 2;
    sy += y * count;
    syy += y * y * count;
    sx += sum_x;
    sxx += (b * (b + 1) * (2 * b + 1) - (a - 1) * a * (2 * a - 1)) / 6;
    sxy += y * sum_x;
  }
  // Moves the sums to the centroid. They are not divided by n, since neither the angle nor the
  // ratio depends on scale.
  const double cxy = sxy - sy * sx / n, cxx = sxx - sx * sx / n, cyy = syy - sy * sy / n;
  const double phi = std::atan2(2 * cxy, cxx - cyy) / 2;
  const double co = std::cos(phi), si = std::sin(phi);
  const double g = 2 * cxy * co * si;
  // m is the spread along phi and f the spread across it.
  const double m = g + co * co * cxx + si * si * cyy;
  const double f = co * co * cyy + si * si * cxx - g;
  // Rounding can push a tiny spread below zero, and a single pixel has none at all; both count as
  // round, which also avoids 0 / 0.
  if (m < 0 || f < 0 || (m == 0 && f == 0))
    *elongation = 1;
  else
    *elongation = std::min(f, m) / std::max(f, m);
  *angle = phi * 180 / pageprep::kPagePi + (f >= m ? 90 : 0);
}

// Row counts are the runs of the component in each row; column counts are the vertical strokes met
// in each column, counted at their lower ends. Both arrays are indexed by page coordinates and
// must reach over the component's box.
int count_crossings(const component_record& c, const image_record& image, int16_t* row_counts,
                    int16_t* column_counts) {
  if (row_counts == nullptr || column_counts == nullptr) return -1;
  // Only the component's own range is cleared; entries outside it keep values from earlier
  // components.
  std::fill(row_counts + c.top, row_counts + c.bottom + 1, int16_t{0});
  std::fill(column_counts + c.left, column_counts + c.right + 1, int16_t{0});
  if (c.runs.empty()) return 0;
  const bool ink = InkAt(image, c.runs[0].first, c.runs[0].row);
  for (const pixel_run& r : c.runs) {
    ++row_counts[r.row];
    // A stroke on the bottom row ends there by definition, and testing this first avoids reading a
    // row past the image.
    const bool last_row = r.row == image.height - 1;
    for (int x = r.first; x <= r.last; ++x)
      if (last_row || InkAt(image, x, r.row + 1) != ink) ++column_counts[x];
  }
  return 0;
}

// Blocks keep pointers into `components`, so that vector must outlive them and must not be
// resized. A negative result stops the pass with later blocks still unclassified.
int build_and_classify_blocks(const image_record& page,
                              const std::vector<component_record>& components,
                              const classifier_context& ctx, std::vector<block_record>& blocks) {
  const detector_parameters& p = *ctx.params;
  blocks.clear();
  const auto small = std::count_if(components.begin(), components.end(),
                                   [&](const component_record& c) { return c.pixels < p.min_block_area; });
  // Specks normally stay as BLOCK_SMALL, so that a region can absorb them later. Once there are
  // max_small_components of them, they are left out entirely.
  const bool keep_small = small < p.max_small_components;
  for (const component_record& c : components) {
    if (!keep_small && c.pixels < p.min_block_area) continue;
    block_record b{};
    b.left = c.left;
    b.top = c.top;
    b.right = c.right;
    b.bottom = c.bottom;
    b.width = c.right - c.left + 1;
    b.height = c.bottom - c.top + 1;
    b.pixels = c.pixels;
    b.component = &c;
    b.cls = BLOCK_SMALL;
    blocks.push_back(b);
  }
  const int page_side = std::max(page.width, page.height) / p.max_size_divisor;
  for (block_record& b : blocks) {
    if (b.pixels < p.min_block_area) continue;
    const int w = b.width, h = b.height;
    // Ink as a whole percentage of the box, rounded down: 49 pixels in a 50 by 50 box give 1,
    // which the default min_density rejects.
    const long long density = static_cast<long long>(b.pixels) * 100 / (static_cast<long long>(w) * h);
    const int larger = std::max(w, h);
    if ((w < p.min_block_side && h < p.min_block_side) || larger > page_side ||
        density >= p.max_density || density <= p.min_density) {
      if (w < p.min_block_side && h < p.min_block_side) b.cls = BLOCK_SMALL;
      else if (larger >= page_side) b.cls = BLOCK_TOO_LARGE;
      else b.cls = BLOCK_REJECTED;
      continue;
    }
    principal_axis(*b.component, &b.angle, &b.elongation);
    // A ratio this close to zero means practically all ink lies on one line, such as a rule.
    if (b.elongation < p.min_elongation) {
      b.cls = BLOCK_STRAIGHT;
      continue;
    }
    if (b.elongation < p.angle_check_elongation) {
      // Distance in degrees from the nearest diagonal: an angle of 50 gives 5, and -30 gives 330 %
      // 90 - 45 = 15. A block too near a diagonal stays BLOCK_SMALL.
      const int a = std::abs((static_cast<int>(b.angle) + 360) % 90 - 45);
      if (a < p.angle_tolerance) continue;
    }
    int16_t* rows = ctx.row_counts->data();
    int16_t* cols = ctx.column_counts->data();
    if (const int rc = count_crossings(*b.component, page, rows, cols); rc < 0) return rc;
    for (int y = b.top; y <= b.bottom; ++y) {
      b.busy_rows += rows[y] > p.many_crossings;
      b.active_rows += rows[y] > p.some_crossings;
    }
    for (int x = b.left; x <= b.right; ++x) {
      b.busy_columns += cols[x] > p.many_crossings;
      b.active_columns += cols[x] > p.some_crossings;
    }
    int rc = 0;
    // More than a third of the rows or columns must be busy; a block 30 high needs at least 11
    // such rows. The class set here stands until the network's verdict replaces it.
    if (b.busy_rows > h / 3 || b.busy_columns > w / 3) {
      b.cls = BLOCK_BUSY;
      rc = ClassifyByWindows(b, ctx);
    } else {
      b.network_flag = 0;
      if (static_cast<double>(w) / h > p.max_aspect || static_cast<double>(h) / w > p.max_aspect) {
        b.cls = BLOCK_ELONGATED;
        // A long block with 30 percent ink or more keeps BLOCK_ELONGATED and never reaches the
        // network.
        if (density >= 30) continue;
        rc = ClassifyByWindows(b, ctx);
      } else {
        rc = ClassifyWhole(b, ctx);
      }
    }
    if (rc < 0) return rc;
  }
  return 0;
}

}  // namespace tarn::handprint
