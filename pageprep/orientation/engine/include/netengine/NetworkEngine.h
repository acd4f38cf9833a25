// Fixed-point feed-forward network engine shared by the orientation module and
// the hand-print detector.
//
// A model is a little-endian blob: eleven header words, a label byte count and
// the label bytes, a layer record count and ten words per record, then the
// 16-bit weights. Loading copies it into a model slot. The forward pass is
// integer only: 16 x 16-bit products summed in wrapping 32-bit arithmetic,
// arithmetic right shifts and a sigmoid lookup table of 8192 entries.
//
// Mode 0 evaluates the first layer only, linearly (the window/feature model);
// any other mode runs every layer with a bias input and the activation table.
// The dot products have a scalar form (NetworkDotScalar.cpp) and a vector
// form (NetworkDotVector.cpp); both give the same integers.
//
// The reader refuses blobs that are shorter than their counts, labels above
// 1000 bytes, shifts outside 0..31 and layer records that would reach outside
// the weights, the work array (header word 9) or the gathered inputs
// (header word 1), so the forward pass never needs to check indexes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pageprep/image_record.h"

namespace tarn::netengine {

inline constexpr int kHeaderWords = 11;
inline constexpr int kMaxLabelBytes = 1000;

// Header word indexes.
enum : int {
  kWeightCount = 0,
  kInputCount = 1,
  kWindowWidth = 2,
  kLayout = 3,
  kWindowHeight = 4,
  kOutputCount = 5,
  kUnitCount = 9,
  kFirstOutput = 10,
};

// One layer record in memory order.
struct layer_record {
  int32_t input_start;
  int32_t fan_in;
  int32_t rows;
  int32_t row_length;
  int32_t row_stride;
  int32_t output_start;
  int32_t neuron_count;
  int32_t weight_offset;
  int32_t shift_b;
  int32_t shift_a;
};

struct network_model_slot {
  int32_t header[kHeaderWords];
  int32_t record_count;
  int32_t loaded;           // 1 once the whole model is in
  layer_record* records;    // owned
  int16_t* weights;         // owned
  uint8_t labels[kMaxLabelBytes];
  int32_t user_value;
};

// Result codes of the reader.
inline constexpr int kOk = 0;
inline constexpr int kNoMemory = -1;
inline constexpr int kMalformed = -2;

// Parses `blob` (of `size` bytes) into table[index]. 0 when loaded; -1 when
// the records or weights cannot be allocated, -2 for a malformed blob; on
// failure nothing of the slot stays allocated and its loaded flag is 0.
int load_network_model(network_model_slot* table, int index, const uint8_t* blob,
                       size_t size, int32_t user_value = 0);

// Frees a slot's records and weights and clears its loaded flag.
void free_network_model(network_model_slot& slot);

// The activation for a shifted sum s: 4096 from s >= 4096, 0 below -4096,
// otherwise round(4096 / (1 + e^(-s/256))).
uint16_t activation(int32_t s);

// Wrapping 32-bit sums of n 16 x 16-bit products.
int32_t dot_scalar(const int16_t* a, const int16_t* b, int n);
int32_t dot_vector(const int16_t* a, const int16_t* b, int n);
// True when dot_vector uses processor vector instructions.
bool vector_dot_available();

// Evaluates the slot's model on `input` (header word 1 values) into `output`
// (header word 5 values). `work` holds header word 9 values, `scratch`
// header word 1 + 1 values. Mode 0 runs the first layer linearly.
void run_network_model(const int16_t* input, int16_t* output, const network_model_slot& slot,
                       int mode, int16_t* work, int16_t* scratch, bool use_vector);

// Turns the 144 window features a quarter: window (R, C) goes to (C, 2 - R);
// inside a window the first eight values move to the last eight places and
// the last eight to the first eight with the signs - - + + - - + +.
void rotate_feature_vector(int16_t* values);

// Index of the largest value (lowest on ties) in `winner`; returns the
// largest minus the largest of the others (-999999 standing for none).
double best_output_margin(const double* values, int count, int* winner);

// Builds the 24 x 24 grid of a box of a 1-bit or 8-bit image: the box scaled
// by its larger side onto a 20 x 20 area centred in the grid, each cell the
// share of ink it covers (0..255). The box is clamped to the image.
void build_box_grid(const image_record& image, int left, int top, int right, int bottom,
                    uint8_t grid[24 * 24]);

inline constexpr int kMaxOutputs = 16;

struct network_scratch {
  int16_t* work;     // largest header word 9 of the loaded slots
  int16_t* gather;   // largest header word 1 of the loaded slots, plus 1
};

// Runs slot 0 on the 3 x 3 windows of the box's grid, then every slot k >= 1
// whose bit k - 1 is set in `slot_mask` (and, with `flag`, whose user value
// is set) on the 144 window values, `evaluations` times on values turned a
// further quarter each time; outputs / 4096 averaged into outputs[k][...].
// Result 0, or -1 when the slot table does not hold a usable model.
int classify_box_with_network(const image_record& image, int left, int top, int right,
                              int bottom, int evaluations, uint32_t slot_mask, int flag,
                              const network_model_slot* table, int slot_count,
                              const network_scratch& scratch, bool use_vector,
                              double outputs[][kMaxOutputs]);

// The same from a grid already built (as build_box_grid makes it).
int classify_grid_with_network(const uint8_t grid[24 * 24], int evaluations, uint32_t slot_mask,
                               int flag, const network_model_slot* table, int slot_count,
                               const network_scratch& scratch, bool use_vector,
                               double outputs[][kMaxOutputs]);

}  // namespace tarn::netengine
