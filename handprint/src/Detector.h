// Internal stages of the hand-print detector, one file each:
//   Runs.cpp         ink runs, 8-connected components, bit-level drawing
//   Blocks.cpp       block records, shape measures, network classification
//   Relabel.cpp      neighbour search and the relabelling schedule
//   Regions.cpp      hand-print regions, merges and line scoring
//   Masks.cpp        percentage and the three masks
//   HandPrintSense.cpp  the exported interface and the stage order
// Coordinates are 16-bit in runs; pages of 32768 pixels or more are refused.
#pragma once

#include <cstdint>
#include <vector>

#include "handprint/HandPrintSense.h"
#include "netengine/NetworkEngine.h"

namespace tarn::handprint {

inline constexpr int32_t kNoBlock = 2147483647;
inline constexpr int32_t kMaxPageSide = 32767;

struct pixel_run {
  int16_t row, first, last;
};

struct run_list {
  std::vector<pixel_run> runs;
  std::vector<int32_t> row_first;  // index of the row's first run (0 when none)
  std::vector<int32_t> row_count;
};

struct component_record {
  int32_t left, top, right, bottom;
  int32_t label;
  int32_t pixels;
  std::vector<pixel_run> runs;
};

enum block_class : int32_t {
  BLOCK_SMALL = 1,
  BLOCK_REJECTED = 2,
  BLOCK_ELONGATED = 3,
  BLOCK_STRAIGHT = 4,
  BLOCK_BUSY = 5,
  BLOCK_TOO_LARGE = 6,
  BLOCK_UNCERTAIN = 10,
  BLOCK_HAND = 16,
  BLOCK_MACHINE = 32,
};

struct detector_parameters {
  int32_t rotations = 4;
  int32_t min_confidence = 0;
  int32_t many_crossings = 6;
  int32_t some_crossings = 3;
  int32_t min_block_side = 10;
  int32_t max_density = 90;
  int32_t min_density = 1;
  int32_t max_size_divisor = 2;
  int32_t min_block_area = 20;
  int32_t max_region_blocks = 1000;
  int32_t max_small_components = 10000;
  int32_t angle_tolerance = 0;
  double max_aspect = 5.0;
  double angle_check_elongation = 0.000002;
  double min_elongation = 0.000002;
  int32_t network_slots = 1;
};

struct block_record {
  int32_t left, top, right, bottom;
  int32_t width, height;
  int32_t pixels;
  int32_t busy_rows = 0, busy_columns = 0;
  int32_t active_rows = 0, active_columns = 0;
  int32_t network_flag = 0;
  double elongation = 1.0;
  double angle = 0.0;
  int32_t confidence = 0;
  double hand_score = 0.0, machine_score = 0.0;
  const component_record* component = nullptr;
  int32_t cls = BLOCK_SMALL;
  int32_t neighbours[8];
  int32_t gaps[8];
  int32_t overlaps[8];
  int32_t mark = 0;
  int32_t group = -1;
  int32_t visited = 0;
};

// Neighbour positions.
enum : int { L1 = 0, L2, R1, R2, U1, U2, D1, D2 };

// --- Runs.cpp -------------------------------------------------------------
// Length of the run of pixel x's colour from x on, not past `limit`
// (clipped to the width); `ink` receives the colour. 0 at or beyond width.
int run_length_at(uint8_t* const* rows, int row, int x, int width, int bytes_per_row, int limit,
                  bool* ink);
int extract_runs(const image_record& page, run_list& out);
int label_components(const run_list& runs, int width, int height,
                     std::vector<component_record>& out);
void build_block_label_map(const std::vector<block_record>& blocks, int width,
                           std::vector<int32_t>& label_map);
int draw_runs(image_record& image, const component_record& c);
int draw_runs_bitonal(image_record& image, const component_record& c);
int runs_touch(const component_record& a, const component_record& b);

// A 1-bit image that owns its pixels.
struct owned_image {
  image_record record{};
  std::vector<uint8_t> pixels;
  std::vector<uint8_t*> rows;
};
int alloc_bitonal_image(owned_image& image, int width, int height, int x_dpi, int y_dpi);
int copy_image_pixels(image_record& destination, const image_record& source);
int make_blank_work_image(const image_record& page, owned_image& work);

// --- Blocks.cpp -----------------------------------------------------------
struct classifier_context {
  const detector_parameters* params;
  image_record* work;
  std::vector<int16_t>* row_counts;
  std::vector<int16_t>* column_counts;
  const netengine::network_model_slot* slots;
  netengine::network_scratch scratch;
  bool use_vector;
};
void principal_axis(const component_record& c, double* angle, double* elongation);
int count_crossings(const component_record& c, const image_record& image, int16_t* row_counts,
                    int16_t* column_counts);
int build_and_classify_blocks(const image_record& page,
                              const std::vector<component_record>& components,
                              const classifier_context& context, std::vector<block_record>& blocks);

// --- Relabel.cpp ----------------------------------------------------------
void relabel_blocks_by_context(std::vector<block_record>& blocks, int width, int height,
                               const std::vector<int32_t>& label_map, int x_dpi);

// --- Regions.cpp ----------------------------------------------------------
void flag_wide_hand_blocks(std::vector<block_record>& blocks, int x_dpi);
int build_hand_print_regions(std::vector<block_record>& blocks, int mode,
                             hand_print_region* regions, int32_t* region_count, int width,
                             int height, int x_dpi, bool flagged_mask_given,
                             const detector_parameters& params, std::vector<int16_t>& row_counts,
                             std::vector<int16_t>& column_counts);
int32_t region_overlap_percent(const hand_print_region& a, const hand_print_region& b);

// --- Masks.cpp ------------------------------------------------------------
int32_t hand_print_percent(const std::vector<block_record>& blocks);
int draw_masks(const std::vector<block_record>& blocks, image_record* flagged_hand_mask,
               image_record* hand_mask, image_record* machine_mask);

}  // namespace tarn::handprint
