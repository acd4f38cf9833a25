// The exported interface: parameters, the two built-in models, and the stage
// order of one detection. Every call allocates and frees all of its working
// memory (standard containers released on every path). C++ exceptions inside
// the detection become -1 (memory) or -100; processor faults are not caught
// (there is no portable way to recover from one on this platform).
#include <algorithm>
#include <new>
#include <vector>

#include "BuiltinModels.h"
#include "Detector.h"

namespace tarn::handprint {
namespace {

detector_parameters g_params;
netengine::network_model_slot g_slots[2];
bool g_loaded[2] = {false, false};
bool g_models_ready = false;

void ReleaseModels() {
  for (int k = 0; k < 2; ++k) {
    if (g_loaded[k]) netengine::free_network_model(g_slots[k]);
    g_loaded[k] = false;
  }
  g_models_ready = false;
}

int LoadModels() {
  ReleaseModels();
  for (int k = 0; k < 2; ++k) {
    const builtin_blob blob = builtin_model(k);
    if (netengine::load_network_model(g_slots, k, blob.data, blob.size, 0) != 0) {
      ReleaseModels();
      return -1;
    }
    g_loaded[k] = true;
  }
  g_models_ready = true;
  return 0;
}

bool MaskFits(const image_record* mask, const image_record& page) {
  return mask == nullptr ||
         (mask->bits_per_pixel == 1 && mask->width == page.width && mask->height == page.height);
}

int Detect(const image_record& page, int mode, int32_t* hand_percent, hand_print_region* regions,
           int32_t* region_count, image_record* flagged, image_record* hand, image_record* machine) {
  owned_image work;
  make_blank_work_image(page, work);
  if (!g_models_ready && LoadModels() != 0) return -1;
  const int units = std::max(g_slots[0].header[netengine::kUnitCount], g_slots[1].header[netengine::kUnitCount]);
  const int inputs = std::max(g_slots[0].header[netengine::kInputCount], g_slots[1].header[netengine::kInputCount]);
  std::vector<int16_t> engine_work(static_cast<size_t>(units)), gather(static_cast<size_t>(inputs) + 1);
  std::vector<int16_t> row_counts(static_cast<size_t>(page.height)), column_counts(static_cast<size_t>(page.width));

  run_list runs;
  if (const int rc = extract_runs(page, runs); rc < 0) return rc;
  std::vector<component_record> components;
  if (const int rc = label_components(runs, page.width, page.height, components); rc < 0) return rc;
  std::vector<pixel_run>().swap(runs.runs);  // the components hold their own runs now

  classifier_context ctx{&g_params, &work.record, &row_counts, &column_counts, g_slots,
                         {engine_work.data(), gather.data()}, netengine::vector_dot_available()};
  std::vector<block_record> blocks;
  if (const int rc = build_and_classify_blocks(page, components, ctx, blocks); rc < 0) return rc;

  // The work image is only needed while blocks are classified.
  std::vector<uint8_t>().swap(work.pixels);
  std::vector<uint8_t*>().swap(work.rows);
  std::vector<int32_t> label_map(static_cast<size_t>(page.width) * page.height, kNoBlock);
  build_block_label_map(blocks, page.width, label_map);
  relabel_blocks_by_context(blocks, page.width, page.height, label_map, page.x_dpi);
  std::vector<int32_t>().swap(label_map);  // the regions work on block boxes and runs
  if (hand_percent != nullptr) *hand_percent = hand_print_percent(blocks);
  for (block_record& b : blocks) b.mark = 0;
  if (mode == 1) flag_wide_hand_blocks(blocks, page.x_dpi);
  try {
    build_hand_print_regions(blocks, mode, regions, region_count, page.width, page.height, page.x_dpi,
                             flagged != nullptr, g_params, row_counts, column_counts);
  } catch (const std::bad_alloc&) {
    // A region stage without memory must not leave the caller's capacity
    // standing as a count of valid records.
    if (regions != nullptr) *region_count = 0;
    return -1;
  }
  return draw_masks(blocks, flagged, hand, machine);
}

}  // namespace
}  // namespace tarn::handprint

using namespace tarn::handprint;

extern "C" HANDPRINTSENSE_API int32_t Hand_Print_Sense_Init(const char*) {
  g_params = detector_parameters{};
  try {
    return LoadModels();
  } catch (...) {
    ReleaseModels();
    return -1;
  }
}

extern "C" HANDPRINTSENSE_API int32_t Hand_Print_Sense(image_record page, int32_t mode, int32_t* hand_percent,
                                                       hand_print_region* regions, int32_t* region_count,
                                                       image_record* flagged_hand_mask, image_record* hand_mask,
                                                       image_record* machine_mask) {
  if (!MaskFits(flagged_hand_mask, page) || !MaskFits(hand_mask, page) || !MaskFits(machine_mask, page))
    return -9;
  if (regions != nullptr && region_count == nullptr) return -9;
  // Runs keep 16-bit coordinates; larger pages are outside the detector's range.
  if (page.width <= 0 || page.height <= 0 || page.width > kMaxPageSide || page.height > kMaxPageSide ||
      page.rows == nullptr || page.bytes_per_row * 8LL < page.width)
    return -9;
  try {
    return Detect(page, mode, hand_percent, regions, region_count, flagged_hand_mask, hand_mask, machine_mask);
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (...) {
    return -100;
  }
}

extern "C" HANDPRINTSENSE_API void Hand_Print_Sense_Shutdown(void) {
  if (g_models_ready) ReleaseModels();
}
