#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "netengine/NetworkEngine.h"

namespace tarn::netengine {
namespace {

// Little-endian blob writer for hand-made models.
struct Blob {
  std::vector<uint8_t> bytes;
  void Word(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  void Half(int16_t v) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  // Stored order: input start, fan-in, rows, row stride, row length, output
  // start, neurons, weight offset, shift B, shift A.
  void Record(std::initializer_list<int32_t> stored) {
    for (int32_t v : stored) Word(v);
  }
};

// Two layers over 4 inputs: layer 1 has 2 neurons (5 weights each, bias
// first), layer 2 one neuron over their outputs. Units: 4 inputs, 2 hidden,
// 1 output = 7.
Blob TwoLayerBlob() {
  Blob b;
  const int32_t header[11] = {13, 4, 2, 1, 2, 1, 1, 1, 1, 7, 6};
  for (int32_t v : header) b.Word(v);
  b.Word(2);
  b.bytes.push_back('X');
  b.bytes.push_back(0);
  b.Word(2);
  b.Record({0, 4, 1, 4, 4, 4, 2, 0, 0, 8});   // shift A 8, B 0: sum >> 0
  b.Record({4, 2, 1, 2, 2, 6, 1, 10, 4, 8});  // shift A 8, B 4: sum >> 4
  const int16_t w[13] = {1, 2, -3, 4, 5,  // neuron 0: bias weight 1, then inputs
                         -2, 1, 1, 1, 1,  // neuron 1
                         3, 1, -1};       // layer 2: bias weight 3
  for (int16_t v : w) b.Half(v);
  return b;
}

class Slots : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& s : slots_) free_network_model(s);
  }
  network_model_slot slots_[2]{};
};

TEST_F(Slots, TwoLayerBlobGivesHandComputedIntegersInBothForms) {
  const Blob b = TwoLayerBlob();
  ASSERT_EQ(load_network_model(slots_, 0, b.bytes.data(), b.bytes.size()), 0);
  EXPECT_EQ(slots_[0].loaded, 1);
  EXPECT_EQ(slots_[0].labels[0], 'X');
  // Stored fourth and fifth words go to row stride and row length.
  EXPECT_EQ(slots_[0].records[0].row_stride, 4);
  EXPECT_EQ(slots_[0].records[0].row_length, 4);

  const int16_t input[4] = {10, -20, 30, 40};
  // Layer 1, bias value 2^8 = 256:
  //   n0 = 256*1 + 10*2 - 20*-3 + 30*4 + 40*5 = 656 (shift 8 + 0 - 8 = 0)
  //        -> round(4096 / (1 + e^(-656/256))) = 3803
  //   n1 = 256*-2 + 10 - 20 + 30 + 40 = -452 -> 598
  // Layer 2, shift 8 + 4 - 8 = 4: (256*3 + 3803 - 598) >> 4 = 248 -> 2969.
  const int16_t n0 = 3803, n1 = 598;
  for (bool vec : {false, true}) {
    int16_t work[7] = {}, scratch[5] = {}, out[1] = {};
    run_network_model(input, out, slots_[0], 1, work, scratch, vec);
    EXPECT_EQ(work[4], n0);
    EXPECT_EQ(work[5], n1);
    EXPECT_EQ(out[0], 2969);
  }
  // Mode 0: the first layer alone, linear, shift A + B + 2 = 10, no bias
  // weight: neuron j reads weights 4j .. 4j + 3.
  const int16_t big[4] = {1000, -2000, 3000, 4000};
  for (bool vec : {false, true}) {
    int16_t work[7] = {}, scratch[5] = {}, out[1] = {};
    run_network_model(big, out, slots_[0], 0, work, scratch, vec);
    EXPECT_EQ(work[4], 3);   // (1000 - 4000 - 9000 + 16000) >> 10
    EXPECT_EQ(work[5], 15);  // (5000 + 4000 + 3000 + 4000) >> 10
  }
}

TEST(Activation, TableValuesAndBounds) {
  const struct { int32_t s; uint16_t v; } cases[] = {
      {-5000, 0}, {-4097, 0}, {-4096, 0}, {-1, 2044}, {0, 2048}, {256, 2994}, {4095, 4096},
      {4096, 4096}, {100000, 4096}};
  for (const auto& c : cases) EXPECT_EQ(activation(c.s), c.v) << c.s;
}

TEST(Dot, VectorFormEqualsScalarOnRandomInputsOfEverySize) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::vector<int16_t> a(200), b(200);
  for (int n : {4, 5, 6, 7, 16, 17, 80, 81, 144, 145}) {
    for (int trial = 0; trial < 200; ++trial) {
      for (int k = 0; k < n; ++k) {
        a[k] = static_cast<int16_t>(any(rng));
        b[k] = static_cast<int16_t>(any(rng));
      }
      if (trial == 0) std::fill(a.begin(), a.end(), int16_t{-32768}), std::fill(b.begin(), b.end(), int16_t{-32768});
      ASSERT_EQ(dot_vector(a.data(), b.data(), n), dot_scalar(a.data(), b.data(), n)) << n;
    }
  }
}

TEST_F(Slots, MalformedBlobsAreRefusedAndLeaveTheSlotEmpty) {
  const Blob good = TwoLayerBlob();
  struct Case { const char* what; size_t offset; int32_t value; size_t cut; };
  const Case cases[] = {
      {"short by one byte", 0, 0, 1},
      {"weights beyond the blob", 0, 14, 0},
      {"label count above 1000", 44, 1001, 0},
      {"record input beyond work", 54 + 0, 5, 0},
      {"record output beyond work", 54 + 40 + 20, 6 + 1, 0},
      {"weight offset beyond weights", 54 + 40 + 28, 11, 0},
      {"shift A above 31", 54 + 36, 32, 0},
      {"fan-in not rows times length", 54 + 4, 3, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good.bytes;
    if (c.cut != 0) {
      bytes.resize(bytes.size() - c.cut);
    } else {
      for (int i = 0; i < 4; ++i) bytes[c.offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.value) >> (8 * i));
    }
    EXPECT_EQ(load_network_model(slots_, 1, bytes.data(), bytes.size()), kMalformed) << c.what;
    EXPECT_EQ(slots_[1].loaded, 0) << c.what;
    EXPECT_EQ(slots_[1].records, nullptr) << c.what;
    EXPECT_EQ(slots_[1].weights, nullptr) << c.what;
  }
}

TEST(RotateFeatureVector, MovesWindowsAndFourTurnsRestore) {
  int16_t v[144];
  for (int k = 0; k < 144; ++k) v[k] = static_cast<int16_t>(k + 1);
  int16_t t[144];
  std::memcpy(t, v, sizeof v);
  rotate_feature_vector(t);
  // Window (0, 0) goes to (0, 2) = window 2; window (1, 2) = 5 goes to (2, 1) = 7.
  EXPECT_EQ(t[16 * 2 + 8], v[0]);
  EXPECT_EQ(t[16 * 2 + 0], -v[8]);
  EXPECT_EQ(t[16 * 2 + 2], v[10]);
  EXPECT_EQ(t[16 * 7 + 15], v[16 * 5 + 7]);
  for (int k = 0; k < 3; ++k) rotate_feature_vector(t);
  for (int k = 0; k < 144; ++k) EXPECT_EQ(t[k], v[k]) << k;
}

TEST(BestOutputMargin, WinnerAndMargin) {
  const double tie[2] = {0.5, 0.5};
  const double second[3] = {0.1, 0.7, 0.3};
  const double one[1] = {0.4};
  int w = -1;
  EXPECT_DOUBLE_EQ(best_output_margin(tie, 2, &w), 0.0);
  EXPECT_EQ(w, 0);
  EXPECT_NEAR(best_output_margin(second, 3, &w), 0.4, 1e-12);
  EXPECT_EQ(w, 1);
  EXPECT_DOUBLE_EQ(best_output_margin(one, 1, &w), 0.4 + 999999.0);
}

TEST(BoxGrid, TwentyPixelBoxRendersUnscaledAndCentred) {
  // A 20 x 10 box: all ink in its left half. Rows 2 + 5 .. 2 + 14 carry it.
  std::vector<uint8_t> pixels(4 * 10, 0xFF);
  std::vector<uint8_t*> rows(10);
  for (int y = 0; y < 10; ++y) {
    rows[y] = pixels.data() + 4 * y;
    rows[y][0] = 0x00;
    rows[y][1] = 0x3F;  // columns 8 and 9 ink
  }
  image_record img{pixels.data(), rows.data(), 20, 10, 4, 1, 1, 200, 200, 0};
  uint8_t grid[576];
  build_box_grid(img, 0, 0, 19, 9, grid);
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < 24; ++c) {
      const bool ink = r >= 7 && r < 17 && c >= 2 && c < 12;
      EXPECT_EQ(grid[r * 24 + c], ink ? 255 : 0) << r << "," << c;
    }
}

}  // namespace
}  // namespace tarn::netengine

namespace tarn::netengine {
namespace {

// One layer over `inputs` values with the given stored fourth and fifth
// record words (row stride, row length) and shift A; every weight 1.
Blob OneLayerBlob(int32_t inputs, int32_t rows, int32_t stride, int32_t length, int32_t shift_a, int32_t shift_b) {
  Blob b;
  const int32_t fan = rows * length;
  const int32_t units = inputs + 1;
  const int32_t header[11] = {fan + 1, inputs, 1, 1, 1, 1, 1, 1, 1, units, inputs};
  for (int32_t v : header) b.Word(v);
  b.Word(1);
  b.bytes.push_back(0);
  b.Word(1);
  b.Record({0, fan, rows, stride, length, inputs, 1, 0, shift_b, shift_a});
  for (int32_t k = 0; k <= fan; ++k) b.Half(1);
  return b;
}

TEST_F(Slots, StoredStrideAndLengthOrderIsFortySixty) {
  // Two runs of 60 values, 40 apart: inputs 0..59 and 40..99 (of 120).
  const Blob b = OneLayerBlob(120, 2, 40, 60, 8, 0);
  ASSERT_EQ(load_network_model(slots_, 0, b.bytes.data(), b.bytes.size()), 0);
  EXPECT_EQ(slots_[0].records[0].row_stride, 40);
  EXPECT_EQ(slots_[0].records[0].row_length, 60);
  std::vector<int16_t> input(120, 0), work(121), scratch(121);
  input[45] = 3;  // gathered twice (in both runs)
  input[99] = 5;  // gathered once
  int16_t out[1];
  run_network_model(input.data(), out, slots_[0], 1, work.data(), scratch.data(), false);
  // Bias 256 + 2 x 3 + 5 = 267, shift 8 + 0 - 8 = 0.
  EXPECT_EQ(out[0], activation(267));
}

TEST_F(Slots, BiasOfShiftAFifteenAndSixteen) {
  const struct { int32_t shift_a, shift_b; int32_t s; } cases[] = {
      {15, 0, 32767 >> 7},  // bias 32767 (2^15 does not fit 16 bits)
      {16, 0, 0},           // bias 0
      {10, 2, 1024 >> 4},
  };
  for (const auto& c : cases) {
    const Blob b = OneLayerBlob(4, 1, 4, 4, c.shift_a, c.shift_b);
    ASSERT_EQ(load_network_model(slots_, 0, b.bytes.data(), b.bytes.size()), 0);
    int16_t input[4] = {}, work[5] = {}, scratch[5] = {}, out[1] = {};
    run_network_model(input, out, slots_[0], 1, work, scratch, true);
    EXPECT_EQ(out[0], activation(c.s)) << c.shift_a;
    free_network_model(slots_[0]);
  }
}

}  // namespace
}  // namespace tarn::netengine
