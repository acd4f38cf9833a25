// The settings of the box and check-box detectors, with the defaults of
// their constructors (lengths in millimetres), and the boxes they found.
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

// One found box or check box (32 bytes).
struct sBoxInfo {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t line_width = 0;
  int32_t kind = 0;
  int32_t score = 0;
  int32_t flags = 0;
};
static_assert(sizeof(sBoxInfo) == 32, "a box record is 32 bytes");

class TARN_EXPORT BoxDetection {
 public:
  BoxDetection() = default;
  BoxDetection(const BoxDetection&) = default;
  BoxDetection& operator=(const BoxDetection&) = default;

  double GetMinBoxWidthMM() const { return min_box_width_mm_; }
  void SetMinBoxWidthMM(double mm) { min_box_width_mm_ = mm; }
  double GetMinBoxHeightMM() const { return min_box_height_mm_; }
  void SetMinBoxHeightMM(double mm) { min_box_height_mm_ = mm; }
  double GetMaxBoxHeightMM() const { return max_box_height_mm_; }
  void SetMaxBoxHeightMM(double mm) { max_box_height_mm_ = mm; }
  int32_t GetMaxMatchDist() const { return max_match_dist_; }
  void SetMaxMatchDist(int32_t distance) { max_match_dist_ = distance; }
  double GetMaxCharWidthMM() const { return max_char_width_mm_; }
  void SetMaxCharWidthMM(double mm) { max_char_width_mm_ = mm; }
  // The two detector values without accessor of their own, kept for the
  // detector: a line tolerance (2.5 mm) and a gap limit (6.0 mm).
  double GetLineToleranceMM() const { return line_tolerance_mm_; }
  double GetMaxGapMM() const { return max_gap_mm_; }
  std::vector<sBoxInfo>& GetBoxes() { return boxes_; }

 private:
  double min_box_width_mm_ = 3.0;
  double min_box_height_mm_ = 3.0;
  double max_box_height_mm_ = 20.0;
  int32_t max_match_dist_ = 10;
  double max_char_width_mm_ = 8.0;
  double line_tolerance_mm_ = 2.5;
  double max_gap_mm_ = 6.0;
  std::vector<sBoxInfo> boxes_;
};

class TARN_EXPORT CheckBoxDetection {
 public:
  CheckBoxDetection() = default;
  CheckBoxDetection(const CheckBoxDetection&) = default;
  CheckBoxDetection& operator=(const CheckBoxDetection&) = default;

  double GetMinCheckBoxWidthMM() const { return min_width_mm_; }
  void SetMinCheckBoxWidthMM(double mm) { min_width_mm_ = mm; }
  double GetMinCheckBoxHeightMM() const { return min_height_mm_; }
  void SetMinCheckBoxHeightMM(double mm) { min_height_mm_ = mm; }
  double GetMaxCheckBoxHeightMM() const { return max_height_mm_; }
  void SetMaxCheckBoxHeightMM(double mm) { max_height_mm_ = mm; }
  int32_t GetMaxMatchDist() const { return max_match_dist_; }
  void SetMaxMatchDist(int32_t distance) { max_match_dist_ = distance; }
  // The detector's four further values (30, 10, 16, 55) and two counters
  // (both 0), in declaration order.
  int32_t GetDetectorValue(unsigned int index) const { return index < 6 ? values_[index] : 0; }
  std::vector<sBoxInfo>& GetCheckBoxes() { return check_boxes_; }

 private:
  double min_width_mm_ = 1.5;
  double min_height_mm_ = 1.5;
  double max_height_mm_ = 15.0;
  int32_t max_match_dist_ = 10;
  int32_t values_[6] = {30, 10, 16, 55, 0, 0};
  std::vector<sBoxInfo> check_boxes_;
};

}  // namespace Tarn
