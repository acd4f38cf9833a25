// Fuzz target of the orientation stage's user model reader: the input is a
// user model file. A model that loads is run on a fixed patch through the
// stage's scoring (all four turns averaged, so every layer is evaluated on
// features in every rotation), then unloaded again so that every run starts
// from an empty slot.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pageprep/ImageRecord.h"
#include "pageprep/OrientationModels.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/TextComponents.h"

namespace {

constexpr int32_t kSlot = kFirstUserSlot;
constexpr size_t kMaxInput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  if (load_builtin_models() != 0) return 0;
  network_model_table& table = orientation_model_table();
  if (load_user_model_blob(data, size, kSlot, size > 0 ? data[0] & 1 : 0) != 0) {
    if (table.in_use[kSlot]) __builtin_trap();  // a refused model must leave the slot out of use
    return 0;
  }
  {
    image_record page;
    init_image_record(&page);
    if (alloc_image(&page, 1, 1, 64, 64, 200, 200, 0, 1) == 0) {
      orientation_buffers buffers;
      if (allocate_orientation_buffers(page, &buffers) == 0) {
        uint8_t field[kFieldSize * kFieldSize];
        for (int32_t i = 0; i < kFieldSize * kFieldSize; ++i) field[i] = static_cast<uint8_t>((i * 37) & 0xFF);
        orientation_settings settings = default_orientation_settings();
        settings.enabled_models = 1u << (kSlot - 1);
        settings.Num_Act_To_Avg = 4;
        double scores[kVoteRows][4];
        score_component_patch(field, settings, 0, scores, buffers);
        free_orientation_buffers(&buffers);
      }
      free_image_record(&page);
    }
  }
  tarn::netengine::free_network_model(table.slots[kSlot]);
  table.in_use[kSlot] = 0;
  --table.loaded_count;
  return 0;
}
