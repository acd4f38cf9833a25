// Component filters, patch rendering, scoring and voting; see TextComponents.h.
#include "pageprep/TextComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pageprep/Components.h"
#include "pageprep/ImageRecord.h"

namespace ne = tarn::netengine;

namespace {

// A zero bit is ink and the leftmost pixel sits in the highest bit of its byte: x = 10 tests mask
// 0x20 of byte 1.
bool is_ink(const uint8_t* row, int32_t x) { return (row[x >> 3] & (0x80 >> (x & 7))) == 0; }

// Length of the overlap of source pixel p ([p N, (p + 1) N)) with cell i
// ([i m, (i + 1) m)).
int64_t overlap(int64_t p, int64_t i, int64_t n, int64_t m) {
  // Both axes are stretched so that a pixel is n units wide and a cell m units, which keeps every
  // border a whole number. With n = 20 and m = 30, pixel 1 is [20, 40) and shares 10 units with
  // cell 0 and 10 with cell 1.
  const int64_t lo = std::max(p * n, i * m);
  const int64_t hi = std::min((p + 1) * n, (i + 1) * m);
  return hi > lo ? hi - lo : 0;
}

// Slot s is switched by bit s - 1. Slot 0, the feature model, has no bit, so callers must start at
// 1.
bool slot_enabled(const orientation_settings& settings, int32_t slot) {
  return (settings.enabled_models >> (slot - 1) & 1u) != 0;
}

}  // namespace

// The counters are indexed by page row and page column, hence their sizes. measure_text_components
// loads the models first, so that the model sizes asked for here cover them.
int32_t allocate_orientation_buffers(image_record image, orientation_buffers* buffers) {
  *buffers = {};
  const int32_t units = std::max(largest_model_units(), 1);
  const int32_t inputs = std::max(largest_model_inputs(), 1) + 1;
  buffers->work = new (std::nothrow) int16_t[static_cast<size_t>(units)]();
  buffers->scratch = new (std::nothrow) int16_t[static_cast<size_t>(inputs)]();
  buffers->row_counters = new (std::nothrow) int16_t[static_cast<size_t>(std::max(image.height, 1))]();
  buffers->column_counters = new (std::nothrow) int16_t[static_cast<size_t>(std::max(image.width, 1))]();
  if (buffers->work == nullptr || buffers->scratch == nullptr || buffers->row_counters == nullptr ||
      buffers->column_counters == nullptr) {
    // Pointers whose allocation failed are null, which delete[] accepts, so a partial set is
    // released and the caller gets an emptied struct.
    free_orientation_buffers(buffers);
    return kOrientNoMemory;
  }
  return kOrientOk;
}

void free_orientation_buffers(orientation_buffers* buffers) {
  delete[] buffers->work;
  delete[] buffers->scratch;
  delete[] buffers->row_counters;
  delete[] buffers->column_counters;
  *buffers = {};
}

// Index (t * step) % n meets each component once if step and n share no factor. 997 is prime, so
// it fails just when it divides n, as for 1994, and 991 steps in there. For n = 5 the order is 0,
// 2, 4, 1, 3, which spreads an early stop over the list.
int32_t component_visiting_step(int32_t n) { return n > 0 && n % 997 == 0 ? 991 : 997; }

// Returns 1 for a pass, 0 for a rejection and a negative code on failure; *complex has a meaning
// only with 1. The tests on the box and pixel count come first, so the crossing counts are made
// just for components that survive them.
int32_t component_passes_filters(const orientation_settings& s, image_record image, const component_record& c,
                                 const orientation_buffers& buffers, int32_t* complex) {
  *complex = 0;
  const int64_t r = image.x_dpi;
  const int64_t w = int64_t{c.max_x} - c.min_x + 1;
  const int64_t h = int64_t{c.max_y} - c.min_y + 1;
  if (w <= 0 || h <= 0) return 0;
  // The limits are stated for 200 dpi. An area grows with the square of the resolution, so a
  // Min_Pixels of 40 becomes 90 at 300 dpi, while the side limit below is scaled once.
  if (c.pixel_count < (int64_t{s.Min_Pixels} * r / 200) * r / 200) return 0;
  const int64_t min_side = int64_t{s.Min_Width_Height} * r / 200;
  if (w < min_side || h < min_side) return 0;
  if (static_cast<double>(w) / static_cast<double>(h) > s.Max_WH_HW_Ratio ||
      static_cast<double>(h) / static_cast<double>(w) > s.Max_WH_HW_Ratio)
    return 0;
  // A ratio of 0 switches this test off and is thereby kept out of the division.
  if (s.Max_Comp_Page_Ratio != 0 && std::max(w, h) > std::max(image.width, image.height) / s.Max_Comp_Page_Ratio)
    return 0;
  const int64_t blackness = int64_t{c.pixel_count} * 100 / (w * h);
  // Both limits are exclusive: a blackness equal to either one rejects the component.
  if (blackness >= s.Max_Blackness_Perc || blackness <= s.Min_Blackness_Perc) return 0;
  double ratio = 0.0;
  const double angle = component_principal_axis(c, &ratio);
  // Written as a negated comparison so that a NaN ratio is rejected too.
  if (!(ratio >= s.Aspect_Ratio_Kill)) return 0;
  if (ratio < s.Aspect_Ratio_Allow) {
    // For ratios between the two limits, an axis near a diagonal rejects the component. An angle
    // of -50 becomes 310, then 40 within its quadrant, 5 away from 45. fmod comes before the cast
    // so that a large angle fits the integer, and adding 360 keeps the remainder from being
    // negative.
    const int32_t a = std::isfinite(angle) ? static_cast<int32_t>(std::fmod(angle, 360.0)) : 0;
    if (std::abs(((a + 360) % 90) - 45) < s.Thr_Angle_Dev_45) return 0;
  }
  int16_t rows_over = 0, columns_over = 0;
  const int32_t rc =
      component_crossing_counts(c, image, &rows_over, &columns_over, buffers.row_counters, buffers.column_counters);
  if (rc < 0) return rc;
  // These sums read the counters over the component's own rows and columns, so they must follow
  // the crossing count above.
  int64_t complex_rows = 0, simple_rows = 0, complex_columns = 0, simple_columns = 0;
  for (int32_t y = c.min_y; y <= c.max_y; ++y) {
    complex_rows += buffers.row_counters[y] > s.Max_Transitions_Complex;
    simple_rows += buffers.row_counters[y] > s.Max_Transitions_Simple;
  }
  for (int32_t x = c.min_x; x <= c.max_x; ++x) {
    complex_columns += buffers.column_counters[x] > s.Max_Transitions_Complex;
    simple_columns += buffers.column_counters[x] > s.Max_Transitions_Simple;
  }
  // More than a third of the lines over the higher limit rejects: with h = 30, 10 such rows pass
  // and 11 do not. The same share over Max_Transitions_Simple only marks the component as complex.
  if (complex_rows > h / 3 || complex_columns > w / 3) return 0;
  *complex = simple_rows > h / 3 || simple_columns > w / 3 ? 1 : 0;
  return 1;
}

// Scales the box by area averaging so that its longer side fills the patch, centres the shorter
// side and writes the result turned a quarter clockwise. Ink is 255 and background 0; a box wholly
// off the page, or an image that is not 1-bit, leaves the field all zero.
void render_component_patch(image_record image, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            uint8_t field[kFieldSize * kFieldSize]) {
  std::memset(field, 0, kFieldSize * kFieldSize);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, image.width - 1);
  y1 = std::min(y1, image.height - 1);
  if (x1 < x0 || y1 < y0 || image.rows == nullptr || image.bits_per_pixel != 1) return;
  constexpr int64_t N = kPatchSize;
  const int64_t w = x1 - x0 + 1, h = y1 - y0 + 1;
  const int64_t m = std::max(w, h);
  // Rounded up, so even a side of one pixel keeps a cell. A 40 x 10 box gives 20 x 5 cells.
  const int32_t out_w = static_cast<int32_t>((w * N + m - 1) / m);
  const int32_t out_h = static_cast<int32_t>((h * N + m - 1) / m);
  // Only the shorter side is shifted. For 20 x 5 cells the shift is 7, which puts the ink in patch
  // columns 8 to 12.
  const int32_t column_shift = out_w > out_h ? (kPatchSize - out_h) / 2 : 0;
  const int32_t row_shift = out_w > out_h ? 0 : (kPatchSize - out_w) / 2;
  // S[i][j]: x cell i, y cell j; each source row adds its ink, weighted
  // along x per cell, to the y cells it reaches.
  int64_t sums[kPatchSize][kPatchSize] = {};
  int64_t row_sum[kPatchSize];
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* row = image.rows[y0 + y];
    std::fill(row_sum, row_sum + out_w, 0);
    bool any = false;
    for (int64_t x = 0; x < w; ++x) {
      if (!is_ink(row, static_cast<int32_t>(x0 + x))) continue;
      any = true;
      // The - 1 leaves out a cell that the pixel merely touches at its right border. With m = 10
      // and N = 20, pixel 1 is [20, 40) and reaches cells 2 and 3.
      const int64_t first = x * N / m, last = std::min<int64_t>(out_w - 1, ((x + 1) * N - 1) / m);
      for (int64_t i = first; i <= last; ++i) row_sum[i] += overlap(x, i, N, m);
    }
    if (!any) continue;
    const int64_t first = y * N / m, last = std::min<int64_t>(out_h - 1, ((y + 1) * N - 1) / m);
    for (int64_t j = first; j <= last; ++j) {
      const int64_t wy = overlap(y, j, N, m);
      for (int32_t i = 0; i < out_w; ++i) sums[i][j] += wy * row_sum[i];
    }
  }
  for (int32_t i = 0; i < out_w; ++i)
    for (int32_t j = 0; j < out_h; ++j) {
      // The quarter turn: source x runs down the patch rows, and source y runs from the right edge
      // to the left.
      const int32_t patch_row = i + row_shift;
      const int32_t patch_column = kPatchSize - 1 - j - column_shift;
      // A fully inked cell sums to m * m, because its overlaps add up to m along each axis, and so
      // maps to 255. With m = 40, a half-covered cell holds 800 and gives 127.
      field[(kPatchOrigin + patch_row) * kFieldSize + kPatchOrigin + patch_column] =
          static_cast<uint8_t>(std::min<int64_t>(255, (sums[i][j] * 255 / m) / m));
    }
}

// Runs model slot 0 on nine overlapping windows, 6 pixels apart, and stores 16 outputs for each in
// row order: window r = 1, c = 2 fills features 80 to 95. Slot 0 must be loaded before.
void field_window_features(const uint8_t field[kFieldSize * kFieldSize], const orientation_buffers& buffers,
                           int16_t features[kFeatureInputs]) {
  const network_model_table& table = orientation_model_table();
  const ne::network_model_slot& feature = table.slots[0];
  const int32_t ww = feature.header[ne::kWindowWidth], wh = feature.header[ne::kWindowHeight];
  // Slot 0's window area must not exceed kFeatureInputs, and as the last window starts at 12,
  // neither of its sides may exceed kFieldSize - 12.
  int16_t window[kFeatureInputs];
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) {
      for (int32_t y = 0; y < wh; ++y)
        for (int32_t x = 0; x < ww; ++x) window[y * ww + x] = field[(6 * r + y) * kFieldSize + 6 * c + x];
      ne::run_network_model(window, features + 16 * (3 * r + c), feature, 0, buffers.work, buffers.scratch,
                            table.use_vector != 0);
    }
}

namespace {

constexpr int32_t kQuarterTurns = 4;

// How many of the runs 0 .. runs - 1 see the features turned `turn` quarter
// turns (run j sees j mod 4).
double turn_occurrences(int32_t runs, int32_t turn) {
  // Six runs see turns 0 and 1 twice and turns 2 and 3 once.
  return static_cast<double>(runs / kQuarterTurns + (turn < runs % kQuarterTurns ? 1 : 0));
}

}  // namespace

// Moves the scores of a patch turned j quarter turns back to the directions of the unturned one.
// With j = 1, {0.1, 0.2, 0.3, 0.4} becomes {0.2, 0.3, 0.4, 0.1}.
void rotate_score_quad(double values[4], int32_t j) {
  double turned[4];
  for (int32_t k = 0; k < 4; ++k) turned[k] = values[(j + k) & 3];
  std::memcpy(values, turned, sizeof turned);
}

// Rows of models that are disabled, not loaded or skipped stay zero, as does row 0, so callers can
// read the whole table.
int32_t score_component_patch(const uint8_t field[kFieldSize * kFieldSize], const orientation_settings& settings,
                              int32_t complex_only, double scores[kVoteRows][4], const orientation_buffers& buffers) {
  const network_model_table& table = orientation_model_table();
  for (int32_t s = 0; s < kVoteRows; ++s)
    for (int32_t k = 0; k < 4; ++k) scores[s][k] = 0.0;
  int16_t features[kFeatureInputs];
  field_window_features(field, buffers, features);
  // At least one run, which also keeps the final division away from zero.
  const int32_t runs = std::max(settings.Num_Act_To_Avg, 1);
  for (int32_t s = 1; s < kVoteRows; ++s) {
    if (!slot_enabled(settings, s) || !table.in_use[s]) continue;
    const ne::network_model_slot& slot = table.slots[s];
    // A user_value of 0 marks a model that does not judge complex components.
    if (complex_only && slot.user_value == 0) continue;
    int16_t out[ne::kMaxOutputs];
    ne::run_network_model(features, out, slot, 1, buffers.work, buffers.scratch, table.use_vector != 0);
    // Run j of the average sees the features turned j quarter turns, so
    // runs beyond the fourth repeat the first four: each turn runs once and
    // counts as often as it would occur among the runs.
    const double first_weight = turn_occurrences(runs, 0);
    // Model outputs are fixed point, with 4096 standing for 1.0.
    for (int32_t k = 0; k < 4; ++k) scores[s][k] = out[k] / 4096.0 * first_weight;
    int16_t turned[kFeatureInputs];
    for (int32_t j = 1; j < std::min(runs, kQuarterTurns); ++j) {
      // Copied once only: every pass turns the same vector one step further, so pass j sees j
      // turns.
      if (j == 1) std::memcpy(turned, features, sizeof turned);
      ne::rotate_feature_vector(turned);
      ne::run_network_model(turned, out, slot, 1, buffers.work, buffers.scratch, table.use_vector != 0);
      double quad[4];
      for (int32_t k = 0; k < 4; ++k) quad[k] = out[k] / 4096.0;
      rotate_score_quad(quad, j);
      const double weight = turn_occurrences(runs, j);
      for (int32_t k = 0; k < 4; ++k) scores[s][k] += quad[k] * weight;
    }
    // The weights add up to runs, for example 2 + 2 + 1 + 1 for six, so this yields the mean.
    for (int32_t k = 0; k < 4; ++k) scores[s][k] /= runs;
  }
  return kOrientOk;
}

double best_score_margin(const double* values, int32_t count, int32_t* best) {
  return ne::best_output_margin(values, count, best);
}

// Works on whole bytes and so also whitens up to 7 pixels beside the box: x 10 to 17 clears pixels
// 8 to 23. Use it only where those neighbours may be lost, as on the scratch image.
void whiten_byte_box(image_record* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (image->rows == nullptr) return;
  const int32_t first = std::max(x0, 0) / 8;
  const int32_t last = std::min(x1 / 8, image->bytes_per_row - 1);
  for (int32_t y = std::max(y0, 0); y <= std::min(y1, image->height - 1); ++y)
    if (last >= first) std::memset(image->rows[y] + first, 0xFF, static_cast<size_t>(last - first + 1));
}

namespace {

// Draws the component into the scratch image, renders and scores it, and
// whitens the scratch image again.
int32_t score_component(const orientation_settings& settings, image_record* scratch, const component_record& c,
                        int32_t complex, double scores[kVoteRows][4], const orientation_buffers& buffers) {
  // The scratch image must be white here. Drawing the component alone keeps neighbours that reach
  // into its box out of the patch.
  int32_t r = clear_component_bits(c, scratch, 0, 0);
  if (r < 0) return r;
  uint8_t field[kFieldSize * kFieldSize];
  render_component_patch(*scratch, c.min_x, c.min_y, c.max_x, c.max_y, field);
  r = score_component_patch(field, settings, complex, scores, buffers);
  // Done before the scoring result is returned, so that the next component finds a white image
  // even after a failure.
  whiten_byte_box(scratch, c.min_x, c.min_y, c.max_x, c.max_y);
  return r;
}

}  // namespace

// Each enabled model can add one vote for its best direction. Votes are added to what the caller
// passes in, and a scoring failure leaves them untouched.
int32_t vote_component_orientation(const orientation_settings& settings, image_record* scratch,
                                   const component_record& component, int32_t complex, orientation_votes* votes,
                                   const orientation_buffers& buffers) {
  double scores[kVoteRows][4];
  const int32_t r = score_component(settings, scratch, component, complex, scores, buffers);
  if (r < 0) return r;
  for (int32_t s = 1; s < kVoteRows; ++s) {
    if (!slot_enabled(settings, s)) continue;
    int32_t best = 0;
    const double margin = best_score_margin(scores[s], 4, &best);
    // The margin is cut to a whole percent: 0.296 counts as 29 and misses a threshold of 30.
    if (static_cast<int32_t>(margin * 100.0) >= settings.Confidence_Thr[s]) {
      ++votes->votes[s][best];
      ++votes->counts[s];
    }
  }
  return kOrientOk;
}

int32_t load_orientation_models(const orientation_settings& settings) {
  int32_t r = load_builtin_models();
  if (r < 0) return r;
  network_model_table& table = orientation_model_table();
  for (int32_t n = 0; n < kUserModelCount; ++n) {
    const int32_t slot = kFirstUserSlot + n;
    // A slot in use is never read again, so a changed file name has no effect once a model is
    // loaded.
    if (!slot_enabled(settings, slot) || table.in_use[slot]) continue;
    char path[kModelFileNameSize];
    std::memcpy(path, settings.user_model_file[n], sizeof path);
    // The name may fill its whole field, so the copy is terminated here.
    path[kModelFileNameSize - 1] = '\0';
    r = load_user_model_file(path, slot, settings.user_model_complex[n]);
    if (r < 0) return r;
  }
  return kOrientOk;
}

int32_t measure_text_components(image_record image, orientation_settings settings, component_list components,
                                int32_t* text_count, image_record* text_mask) {
  *text_count = 0;
  // The count and the mask are reset before the first check, so an early error return leaves no
  // old marks.
  if (text_mask != nullptr && text_mask->rows != nullptr) fill_image(text_mask, 0xFF);
  if (settings.Speed_Accuracy < 1) return kOrientBadSpeed;
  if (int64_t{image.bytes_per_row} * 8 < image.width) return kOrientShortRows;
  image_record scratch;
  init_image_record(&scratch);
  int32_t r = create_image_like(image, &scratch, 1, 0xFF);
  if (r < 0) return r;
  r = load_orientation_models(settings);
  orientation_buffers buffers;
  if (r >= 0) r = allocate_orientation_buffers(image, &buffers);
  // A failed allocation has already released its own buffers, and after a failed load there are
  // none, so only the scratch image is left to free.
  if (r < 0) {
    free_image_record(&scratch);
    return r;
  }
  const int32_t n = components.black.count;
  const int32_t step = component_visiting_step(n);
  // The 64-bit t keeps t * step from overflowing on long lists.
  for (int64_t t = 0; t < n && *text_count < settings.Min_Acceptance_Count; ++t) {
    const component_record& c = components.black.records[(t * step) % n];
    int32_t complex = 0;
    r = component_passes_filters(settings, image, c, buffers, &complex);
    if (r < 0) break;
    if (r == 0) continue;
    double scores[kVoteRows][4];
    r = score_component(settings, &scratch, c, complex, scores, buffers);
    if (r < 0) break;
    for (int32_t s = 1; s < kVoteRows; ++s) {
      if (!slot_enabled(settings, s)) continue;
      const int32_t t_thr = settings.Confidence_Thr[s];
      int32_t b = 0;
      const double margin = best_score_margin(scores[s], 4, &b);
      // Compares the best direction with its two sideways neighbours only and leaves out the
      // opposite one. Scores {0.6, 0.1, 0.55, 0.1} give 0.5, which passes half of a threshold of
      // 60: a component torn between upright and upside down still counts as text.
      const double side = std::min(scores[s][b] - scores[s][(b + 1) & 3], scores[s][b] - scores[s][(b + 3) & 3]);
      if (100.0 * margin >= t_thr || 100.0 * side >= t_thr / 2) {
        if (text_mask != nullptr) r = clear_component_bits(c, text_mask, 0, 0);
        ++*text_count;
        // One convinced model is enough, so a component is counted once at most.
        break;
      }
    }
    // The break above leaves only the model loop, so a failure to mark the mask is caught here.
    if (r < 0) break;
    r = 0;
  }
  free_orientation_buffers(&buffers);
  free_image_record(&scratch);
  return r < 0 ? r : kOrientOk;
}
