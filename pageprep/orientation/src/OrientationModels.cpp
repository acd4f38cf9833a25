// The orientation model table; see OrientationModels.h.
#include "pageprep/OrientationModels.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <vector>

#include "pageprep/CpuFeatures.h"

namespace ne = tarn::netengine;

namespace {

// User values of the built-in slots: the CJK and Korean classifiers also
// judge components of complex script.
constexpr int32_t kBuiltinUserValue[kBuiltinModelCount] = {0, 0, 1, 1, 0, 0, 0};

// A classifier slot that the side decision can run: 144 features in, the
// four orientation scores out, each layer's full-mode product of at least
// four terms (fan-in plus the bias).
bool is_orientation_classifier(const ne::network_model_slot& slot) {
  if (slot.header[ne::kInputCount] != kFeatureInputs || slot.header[ne::kOutputCount] != kOrientationOutputs ||
      slot.header[ne::kUnitCount] > kMaxModelUnits)
    return false;
  for (int32_t i = 0; i < slot.record_count; ++i)
    if (slot.records[i].fan_in + 1 < 4) return false;
  return true;
}

// The feature model runs in the linear first-layer form on one 12 x 12
// window: groups of twelve products, at least two groups, 16 outputs.
bool is_feature_model(const ne::network_model_slot& slot) {
  const ne::layer_record& r = slot.records[0];
  return slot.header[ne::kInputCount] == kFeatureInputs && slot.header[ne::kWindowWidth] == 12 &&
         slot.header[ne::kWindowHeight] == 12 && slot.header[ne::kOutputCount] == 16 && r.fan_in % 12 == 0 &&
         r.fan_in >= 24 && r.fan_in <= kFeatureInputs && r.shift_a + r.shift_b + 2 <= 31;
}

int32_t load_slot(int32_t slot, const uint8_t* blob, size_t size, int32_t user_value) {
  network_model_table& table = orientation_model_table();
  table.in_use[slot] = 0;
  ne::network_model_slot& target = table.slots[slot];
  const int r = ne::load_network_model(table.slots, slot, blob, size, user_value);
  if (r == ne::kNoMemory) return kModelNoMemory;
  if (r != ne::kOk) return kModelUnreadable;
  if (!(slot == 0 ? is_feature_model(target) : is_orientation_classifier(target))) {
    ne::free_network_model(target);
    return kModelUnreadable;
  }
  table.in_use[slot] = 1;
  ++table.loaded_count;
  return kModelOk;
}

}  // namespace

network_model_table& orientation_model_table() {
  // Constant-initialised (all zero). The models stay for the life of the
  // process; when the library is unloaded its own slots are given back.
  struct holder {
    network_model_table table{};
    ~holder() {
      for (auto& slot : table.slots) ne::free_network_model(slot);
    }
  };
  static holder models;
  return models.table;
}

int32_t load_builtin_models() {
  network_model_table& table = orientation_model_table();
  if (table.builtin_loaded) return kModelOk;
  for (int32_t slot = 0; slot < kBuiltinModelCount; ++slot) {
    if (table.in_use[slot]) continue;
    const orientation_blob blob = builtin_orientation_blob(slot);
    const int32_t r = load_slot(slot, blob.data, blob.size, kBuiltinUserValue[slot]);
    if (r < 0) return r == kModelNoMemory ? r : kModelNoMemory;
  }
  table.use_vector = cpu_has_mmx() && ne::vector_dot_available() ? 1 : 0;
  table.builtin_loaded = 1;
  return kModelOk;
}

int32_t load_user_model_blob(const uint8_t* blob, size_t size, int32_t slot, int32_t user_value) {
  if (slot < 9 || slot >= kOrientationModelSlots) return kModelUnreadable;
  return load_slot(slot, blob, size, user_value);
}

int32_t replace_builtin_model(int32_t slot, const uint8_t* blob, size_t size) {
  if (slot < 0 || slot >= kBuiltinModelCount) return kModelUnreadable;
  network_model_table& table = orientation_model_table();
  if (table.in_use[slot]) {
    ne::free_network_model(table.slots[slot]);
    table.in_use[slot] = 0;
    --table.loaded_count;
  }
  return load_slot(slot, blob, size, kBuiltinUserValue[slot]);
}

int32_t load_user_model_file(const char* path, int32_t slot, int32_t user_value) {
  if (path == nullptr) return kModelUnreadable;
  struct stat info {};
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      info.st_size > kMaxUserModelBytes)
    return kModelUnreadable;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return kModelUnreadable;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    return kModelNoMemory;
  }
  const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (got != bytes.size()) return kModelUnreadable;
  return load_user_model_blob(bytes.data(), bytes.size(), slot, user_value);
}

int32_t largest_model_units() {
  const network_model_table& table = orientation_model_table();
  int32_t most = 0;
  for (int32_t s = 0; s < kOrientationModelSlots; ++s)
    if (table.in_use[s] && table.slots[s].header[ne::kUnitCount] > most) most = table.slots[s].header[ne::kUnitCount];
  return most;
}

int32_t largest_model_inputs() {
  const network_model_table& table = orientation_model_table();
  int32_t most = 0;
  for (int32_t s = 0; s < kOrientationModelSlots; ++s)
    if (table.in_use[s] && table.slots[s].header[ne::kInputCount] > most) most = table.slots[s].header[ne::kInputCount];
  return most;
}
