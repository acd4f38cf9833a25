// Model blob reader: field by field, little-endian, with every count and every
// layer record checked against the blob's size and the model's own arrays.
#include "netengine/NetworkEngine.h"

#include <cstring>
#include <new>

namespace tarn::netengine {
namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Word(int32_t& value) {
    if (size_ - pos_ < 4) return false;
    const uint8_t* p = data_ + pos_;
    value = static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                 uint32_t{p[3]} << 24);
    pos_ += 4;
    return true;
  }
  bool Bytes(uint8_t* out, size_t n) {
    if (size_ - pos_ < n) return false;
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool Half(int16_t& value) {
    if (size_ - pos_ < 2) return false;
    value = static_cast<int16_t>(uint16_t{data_[pos_]} | uint16_t(data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  size_t Left() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A record is usable when everything it gathers, writes and multiplies lies
// inside the model's arrays. Long products guard against wrapping counts.
bool RecordFits(const layer_record& r, const int32_t* header, bool first) {
  const long long units = header[kUnitCount];
  const long long inputs = header[kInputCount];
  const long long weights = header[kWeightCount];
  if (r.fan_in <= 0 || r.rows <= 0 || r.row_length <= 0 || r.row_stride < 0) return false;
  if (r.neuron_count <= 0 || r.weight_offset < 0 || r.input_start < 0 || r.output_start < 0)
    return false;
  if (static_cast<long long>(r.rows) * r.row_length != r.fan_in) return false;
  if (r.fan_in > inputs) return false;  // the gather array holds header word 1 + 1 values
  if (r.input_start + static_cast<long long>(r.rows - 1) * r.row_stride + r.row_length > units)
    return false;
  if (static_cast<long long>(r.output_start) + r.neuron_count > units) return false;
  if (r.shift_a < 0 || r.shift_a > 31 || r.shift_b < 0 || r.shift_b > 31) return false;
  if (r.shift_a + r.shift_b < 8 || r.shift_a + r.shift_b > 39) {
    // Only a first layer may be used in mode 0 alone; it needs shift A + B + 2 <= 31.
    if (!first || r.shift_a + r.shift_b > 29) return false;
  }
  // The full form uses fan-in + 1 weights per neuron, the linear first-layer
  // form fan-in; a first record needs at least the latter.
  const long long per_neuron = first ? r.fan_in : r.fan_in + 1LL;
  return r.weight_offset + per_neuron * r.neuron_count <= weights;
}

}  // namespace

void free_network_model(network_model_slot& slot) {
  delete[] slot.records;
  delete[] slot.weights;
  slot.records = nullptr;
  slot.weights = nullptr;
  slot.loaded = 0;
}

int load_network_model(network_model_slot* table, int index, const uint8_t* blob, size_t size,
                       int32_t user_value) {
  network_model_slot& slot = table[index];
  slot.records = nullptr;
  slot.weights = nullptr;
  slot.loaded = 0;
  slot.user_value = user_value;
  if (blob == nullptr) return kMalformed;
  Reader in(blob, size);
  for (int i = 0; i < kHeaderWords; ++i)
    if (!in.Word(slot.header[i])) return kMalformed;
  const int32_t* h = slot.header;
  for (int i = 0; i < kHeaderWords; ++i)
    if (h[i] < 0) return kMalformed;
  if (h[kInputCount] < 1 || h[kInputCount] > h[kUnitCount] || h[kOutputCount] < 1 ||
      h[kOutputCount] > kMaxOutputs ||
      static_cast<long long>(h[kFirstOutput]) + h[kOutputCount] > h[kUnitCount])
    return kMalformed;
  int32_t label_count = 0;
  if (!in.Word(label_count) || label_count < 0 || label_count > kMaxLabelBytes) return kMalformed;
  std::memset(slot.labels, 0, sizeof slot.labels);
  if (!in.Bytes(slot.labels, static_cast<size_t>(label_count))) return kMalformed;
  if (!in.Word(slot.record_count) || slot.record_count < 1) return kMalformed;
  const size_t record_count = static_cast<size_t>(slot.record_count);
  if (in.Left() / 40 < record_count) return kMalformed;
  if ((in.Left() - record_count * 40) / 2 < static_cast<size_t>(h[kWeightCount]))
    return kMalformed;

  slot.records = new (std::nothrow) layer_record[record_count];
  slot.weights = new (std::nothrow) int16_t[h[kWeightCount] > 0 ? h[kWeightCount] : 1];
  if (slot.records == nullptr || slot.weights == nullptr) {
    free_network_model(slot);
    return kNoMemory;
  }
  for (size_t k = 0; k < record_count; ++k) {
    int32_t w[10] = {};
    for (int32_t& v : w) in.Word(v);
    layer_record& r = slot.records[k];
    r = {w[0], w[1], w[2], w[4], w[3], w[5], w[6], w[7], w[8], w[9]};
    if (!RecordFits(r, h, k == 0)) {
      free_network_model(slot);
      return kMalformed;
    }
  }
  for (int32_t k = 0; k < h[kWeightCount]; ++k) in.Half(slot.weights[k]);
  slot.loaded = 1;
  return kOk;
}

}  // namespace tarn::netengine
