// Box classification with the two-stage network: a box of an image becomes a
// 24 x 24 ink grid; the first model (slot 0) turns each of its 3 x 3 windows
// into 16 values; the later slots score the 144 values, once as they are and
// once per further quarter turn, and their outputs are averaged.
#include <algorithm>
#include <cstring>

#include "netengine/NetworkEngine.h"

namespace tarn::netengine {
namespace {

// Scores a box in two stages that share one caller-supplied scratch area. build_box_grid reduces
// the box to ink shares, and classify_grid_with_network runs slot 0 linearly over nine overlapping
// windows. The resulting features go to each selected later slot, with rotate_feature_vector
// turning them between evaluations, so the image is sampled only once. Slots that are skipped
// leave their row of outputs untouched, so a caller has to initialise those rows itself.
bool IsInk(const image_record& image, int x, int y) {
  const uint8_t* row = image.rows[y];
  // In a 1-bit image a clear bit is ink. Deeper images are judged by the first byte of the pixel
  // alone, with ink below 128.
  if (image.bits_per_pixel == 1) return (row[x >> 3] & (0x80 >> (x & 7))) == 0;
  const int stride = image.bits_per_pixel / 8 > 0 ? image.bits_per_pixel / 8 : 1;
  return row[static_cast<size_t>(x) * stride] < 128;
}

// Overlap of source pixel p (covering [p N, (p + 1) N)) with cell i
// (covering [i m, (i + 1) m)).
int64_t Overlap(int p, int i, int n, int m) {
  // Both axes are scaled to whole numbers, so no rounding enters: a pixel is n units long and a
  // cell m. With n = 20 and m = 40, pixel 3 covers [60, 80) and cell 1 [40, 80), an overlap of 20.
  const int64_t lo = std::max<int64_t>(int64_t{p} * n, int64_t{i} * m);
  const int64_t hi = std::min<int64_t>(int64_t{p + 1} * n, int64_t{i + 1} * m);
  return hi > lo ? hi - lo : 0;
}

}  // namespace

void build_box_grid(const image_record& image, int left, int top, int right, int bottom,
                    uint8_t grid[24 * 24]) {
  std::memset(grid, 0, 24 * 24);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image.width - 1);
  bottom = std::min(bottom, image.height - 1);
  // A box wholly outside the image ends here with the grid all zero.
  if (right < left || bottom < top) return;
  constexpr int N = 20;
  const int w = right - left + 1, h = bottom - top + 1;
  const int m = std::max(w, h);
  // Rounding up keeps at least one cell for a very thin box. A 10 x 40 box gives m = 40, out_w = 5
  // and out_h = 20.
  const int out_w = static_cast<int>((int64_t{w} * N + m - 1) / m);
  const int out_h = static_cast<int>((int64_t{h} * N + m - 1) / m);
  // The 2 is the margin around the 20 x 20 area; for the 10 x 40 box col0 is 9 and row0 is 2.
  const int col0 = 2 + (N - out_w) / 2, row0 = 2 + (N - out_h) / 2;
  for (int cy = 0; cy < out_h; ++cy) {
    // Source rows that reach cell cy: [cy m / N, ((cy + 1) m - 1) / N].
    const int y_lo = static_cast<int>(int64_t{cy} * m / N);
    // Because the cell count was rounded up, the last cell can reach past the box, so the source
    // range is cut at its edge.
    const int y_hi = std::min(h - 1, static_cast<int>((int64_t{cy + 1} * m - 1) / N));
    for (int cx = 0; cx < out_w; ++cx) {
      const int x_lo = static_cast<int>(int64_t{cx} * m / N);
      const int x_hi = std::min(w - 1, static_cast<int>((int64_t{cx + 1} * m - 1) / N));
      int64_t s = 0;
      for (int y = y_lo; y <= y_hi; ++y) {
        const int64_t wy = Overlap(y, cy, N, m);
        if (wy == 0) continue;
        for (int x = x_lo; x <= x_hi; ++x)
          if (IsInk(image, left + x, top + y)) s += wy * Overlap(x, cx, N, m);
      }
      // A fully inked cell sums to m * m and gives 255. With m = 40, half coverage is 800, and 800
      // * 255 / 40 / 40 gives 127. Dividing twice avoids forming m * m in int.
      grid[(row0 + cy) * 24 + col0 + cx] =
          static_cast<uint8_t>(std::min<int64_t>(255, (s * 255 / m) / m));
    }
  }
}

void rotate_feature_vector(int16_t* values) {
  static const int kSign[8] = {-1, -1, 1, 1, -1, -1, 1, 1};
  // A separate buffer is needed because windows land on places whose old values are still to be
  // read.
  int16_t turned[144];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int16_t* src = values + 16 * (3 * r + c);
      // Window (0, 0) moves to (0, 2), and (0, 1) to (1, 2).
      int16_t* dst = turned + 16 * (3 * c + (2 - r));
      for (int k = 0; k < 8; ++k) {
        dst[8 + k] = src[k];
        // Two turns bring each half back to its place with these signs applied, and four turns
        // restore the original vector.
        dst[k] = static_cast<int16_t>(kSign[k] * src[8 + k]);
      }
    }
  std::memcpy(values, turned, sizeof turned);
}

double best_output_margin(const double* values, int count, int* winner) {
  int best = 0;
  for (int k = 1; k < count; ++k)
    if (values[k] > values[best]) best = k;
  // With a single value this placeholder stays, so the margin becomes that value plus 999999. With
  // count 0 the result is 0.0 and the winner 0.
  double other = -999999.0;
  for (int k = 0; k < count; ++k)
    if (k != best && values[k] > other) other = values[k];
  if (winner != nullptr) *winner = best;
  return count > 0 ? values[best] - other : 0.0;
}

int classify_box_with_network(const image_record& image, int left, int top, int right,
                              int bottom, int evaluations, uint32_t slot_mask, int flag,
                              const network_model_slot* table, int slot_count,
                              const network_scratch& scratch, bool use_vector,
                              double outputs[][kMaxOutputs]) {
  uint8_t grid[24 * 24];
  build_box_grid(image, left, top, right, bottom, grid);
  return classify_grid_with_network(grid, evaluations, slot_mask, flag, table, slot_count, scratch,
                                    use_vector, outputs);
}

int classify_grid_with_network(const uint8_t grid[24 * 24], int evaluations, uint32_t slot_mask,
                               int flag, const network_model_slot* table, int slot_count,
                               const network_scratch& scratch, bool use_vector,
                               double outputs[][kMaxOutputs]) {
  const network_model_slot& first = table[0];
  // These limits keep the fixed buffers in range: the last window starts at cell 12, so a side of
  // at most 12 ends inside the 24 cells, and nine windows of at most 16 outputs fit the 144
  // features.
  if (slot_count < 1 || !first.loaded || first.header[kInputCount] !=
      first.header[kWindowWidth] * first.header[kWindowHeight] ||
      first.header[kWindowWidth] > 12 || first.header[kWindowHeight] > 12 ||
      9 * first.header[kOutputCount] > 144)
    return -1;

  const int ww = first.header[kWindowWidth], wh = first.header[kWindowHeight];
  const int per_window = first.header[kOutputCount];
  int16_t features[144] = {};
  int16_t window[144];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) window[y * ww + x] = grid[(6 * r + y) * 24 + 6 * c + x];
      run_network_model(window, features + per_window * (3 * r + c), first, 0, scratch.work,
                        scratch.gather, use_vector);
    }

  for (int k = 1; k < slot_count; ++k) {
    // Slot 0 has no mask bit; slot 1 is selected by bit 0.
    if ((slot_mask >> (k - 1) & 1u) == 0) continue;
    const network_model_slot& slot = table[k];
    if (!slot.loaded || slot.header[kInputCount] != 144) continue;
    if (flag != 0 && slot.user_value == 0) continue;
    const int n_out = slot.header[kOutputCount];
    double sums[kMaxOutputs] = {};
    int16_t values[144];
    std::memcpy(values, features, sizeof values);
    // An evaluation count below 1 still gives one run.
    const int runs = std::max(evaluations, 1);
    for (int e = 0; e < runs; ++e) {
      // Turns accumulate in values, a copy made for each slot, so every slot starts from the
      // unturned features.
      if (e > 0) rotate_feature_vector(values);
      int16_t out[kMaxOutputs];
      run_network_model(values, out, slot, 1, scratch.work, scratch.gather, use_vector);
      // 4096 is the activation's upper end, so each output counts as 0 to 1.
      for (int o = 0; o < n_out; ++o) sums[o] += out[o] / 4096.0;
    }
    for (int o = 0; o < n_out; ++o) outputs[k][o] = sums[o] / runs;
  }
  return 0;
}

}  // namespace tarn::netengine
