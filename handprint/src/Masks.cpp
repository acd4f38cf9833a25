// The hand-print percentage and the three output masks.
#include <cstring>

#include "Detector.h"

namespace tarn::handprint {

// Weighs blocks by ink, not by number, and leaves out uncertain and unclassified ones. With 1 hand
// pixel among 3 the result is 33; with no classified ink it is 0.
int32_t hand_print_percent(const std::vector<block_record>& blocks) {
  long long hand = 0, all = 0;
  for (const block_record& b : blocks) {
    if (b.cls == BLOCK_HAND) hand += b.component->pixels;
    if (b.cls == BLOCK_HAND || b.cls == BLOCK_MACHINE) all += b.component->pixels;
  }
  return all == 0 ? 0 : static_cast<int32_t>(hand * 100 / all);
}

int draw_masks(const std::vector<block_record>& blocks, image_record* flagged_hand_mask,
               image_record* hand_mask, image_record* machine_mask) {
  // Masks are cleared even when no block is drawn into them.
  for (image_record* m : {flagged_hand_mask, hand_mask, machine_mask})
    if (m != nullptr)
      for (int y = 0; y < m->height; ++y) std::memset(m->rows[y], 0xFF, static_cast<size_t>(m->bytes_per_row));
  for (const block_record& b : blocks) {
    image_record* target = nullptr;
    // A marked block goes to the flagged mask instead of the hand mask; if that mask was not
    // requested, it is drawn nowhere.
    if (b.cls == BLOCK_HAND) target = b.mark == 1 ? flagged_hand_mask : hand_mask;
    else if (b.cls == BLOCK_MACHINE) target = machine_mask;
    if (target != nullptr)
      if (const int rc = draw_runs(*target, *b.component); rc < 0) return rc;
  }
  return 0;
}

}  // namespace tarn::handprint
