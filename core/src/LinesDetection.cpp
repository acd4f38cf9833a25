// The run-chain helpers of the line detector: swapping, appending a run to
// a group's chain, merging two groups and the tests that decide whether two
// runs of neighbouring rows (or columns) belong to one line.
#include "tarn/LinesDetection.h"

namespace Tarn {

namespace {

tagRunInfo* LastOfChain(tagRunInfo* first) {
  while (first->next != nullptr) first = first->next;
  return first;
}

// The tolerance between two runs at the given distance across them: the
// distance itself while it is below kReconnectTolerance, else the tolerance.
int32_t Tolerance(int32_t distance) {
  return distance < LinesDetection::kReconnectTolerance ? distance : LinesDetection::kReconnectTolerance;
}

}  // namespace

LinesDetection::LinesDetection(const LinesDetection& other) { *this = other; }

LinesDetection& LinesDetection::operator=(const LinesDetection& other) {
  if (this == &other) return *this;
  const int32_t count = ref_count_;
  hor_lines_ = other.hor_lines_;
  ver_lines_ = other.ver_lines_;
  hor_marks_ = other.hor_marks_;
  ver_marks_ = other.ver_marks_;
  comb_marks_ = other.comb_marks_;
  min_hor_run_len_mm_ = other.min_hor_run_len_mm_;
  min_hor_dot_run_len_mm_ = other.min_hor_dot_run_len_mm_;
  min_ver_run_len_mm_ = other.min_ver_run_len_mm_;
  min_hor_line_len_mm_ = other.min_hor_line_len_mm_;
  min_hor_dot_line_len_mm_ = other.min_hor_dot_line_len_mm_;
  min_ver_line_len_mm_ = other.min_ver_line_len_mm_;
  max_hor_line_width_mm_ = other.max_hor_line_width_mm_;
  max_ver_line_width_mm_ = other.max_ver_line_width_mm_;
  hor_dot_search_types_ = other.hor_dot_search_types_;
  run_min_bit_count_ = other.run_min_bit_count_;
  run_max_gap_ = other.run_max_gap_;
  run_max_gap2_ = other.run_max_gap2_;
  run_max_gap3_ = other.run_max_gap3_;
  page_nr_ = other.page_nr_;
  detect_hor_lines_ = other.detect_hor_lines_;
  detect_hor_dot_lines_ = other.detect_hor_dot_lines_;
  detect_ver_lines_ = other.detect_ver_lines_;
  detect_hor_combs_ = other.detect_hor_combs_;
  detect_ver_combs_ = other.detect_ver_combs_;
  repair_character_ = other.repair_character_;
  check_ratio_ = other.check_ratio_;
  ref_count_ = count;
  return *this;
}

void LinesDetection::Swap(int32_t* a, int32_t* b) {
  const int32_t t = *a;
  *a = *b;
  *b = t;
}

void LinesDetection::InsertNode(tagRunInfo* first, tagRunInfo* node) { LastOfChain(first)->next = node; }

void LinesDetection::MergeLists(tagRunInfo* first, tagRunInfo* second) {
  const int32_t group = first->group;
  LastOfChain(first)->next = second;
  for (tagRunInfo* run = second; run != nullptr; run = run->next) run->group = group;
}

bool LinesDetection::HaveToReconnectHorObjects(const tagRunInfo* a, const tagRunInfo* b) {
  const int32_t t = Tolerance(b->y - a->y);
  return a->x - t < b->endx && b->x - t < a->endx;
}

bool LinesDetection::HaveToReconnectVerObjects(const tagRunInfo* a, const tagRunInfo* b) {
  const int32_t t = Tolerance(b->x - a->x);
  return a->y - t < b->endy && b->y - t < a->endy;
}

}  // namespace Tarn
