// The forward pass over a loaded slot (records already checked by the reader).
#include "netengine/NetworkEngine.h"

namespace tarn::netengine {
namespace {

// Evaluates one loaded model in integers, leaving each layer's results in the caller's work array.
// Layers must run in record order because later ones can read what earlier ones stored there. Both
// work and scratch are overwritten, so simultaneous calls need separate ones.
int32_t Dot(const int16_t* a, const int16_t* b, int n, bool use_vector) {
  return use_vector ? dot_vector(a, b, n) : dot_scalar(a, b, n);
}

// The bias input is 1 << shift_a. At 15 that would be 32768, beyond int16_t, so 32767 stands in;
// from 16 up the bias is zero.
int16_t Bias(int32_t shift_a) {
  if (shift_a >= 16) return 0;
  if (shift_a == 15) return 32767;
  return static_cast<int16_t>(1 << shift_a);
}

}  // namespace

void run_network_model(const int16_t* input, int16_t* output, const network_model_slot& slot,
                       int mode, int16_t* work, int16_t* scratch, bool use_vector) {
  const int32_t* h = slot.header;
  if (mode == 0) {
    const layer_record& r = slot.records[0];
    const int shift = (r.shift_a + r.shift_b + 2) & 31;
    for (int j = 0; j < r.neuron_count; ++j) {
      const int32_t sum =
          Dot(input, slot.weights + r.weight_offset + j * r.fan_in, r.fan_in, use_vector);
      work[r.output_start + j] = static_cast<int16_t>(sum >> shift);
    }
  } else {
    // The reader admits a first record sized for the linear form only.
    const layer_record& first = slot.records[0];
    // The bias adds one weight per neuron: 16 neurons with fan-in 144 need 2304 weights linearly
    // but 2320 here. A model lacking them yields zeros.
    if (first.weight_offset + static_cast<long long>(first.fan_in + 1) * first.neuron_count >
        h[kWeightCount]) {
      for (int k = 0; k < h[kOutputCount]; ++k) output[k] = 0;
      return;
    }
    for (int k = 0; k < h[kInputCount]; ++k) work[k] = input[k];
    for (int32_t i = 0; i < slot.record_count; ++i) {
      const layer_record& r = slot.records[i];
      scratch[0] = Bias(r.shift_a);
      // Rows are packed without gaps behind the bias, whatever their stride in work.
      for (int k = 0; k < r.rows; ++k)
        for (int v = 0; v < r.row_length; ++v)
          scratch[1 + k * r.row_length + v] = work[r.input_start + k * r.row_stride + v];
      const int n = r.fan_in + 1;
      // Eight fraction bits are kept because activation takes its argument in 256ths.
      const int shift = (r.shift_a + r.shift_b - 8) & 31;
      for (int j = 0; j < r.neuron_count; ++j) {
        const int32_t s = Dot(scratch, slot.weights + r.weight_offset + j * n, n, use_vector) >> shift;
        work[r.output_start + j] = static_cast<int16_t>(activation(s));
      }
    }
  }
  for (int k = 0; k < h[kOutputCount]; ++k) output[k] = work[h[kFirstOutput] + k];
}

}  // namespace tarn::netengine
