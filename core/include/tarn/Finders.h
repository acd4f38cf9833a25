// The anchor finders of the forms model: their search settings (sizes in
// millimetres, thresholds) and the number of results of their last search.
// The searches themselves belong to the registration library and are not
// offered here; a finder made by Create finds nothing until one is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

// A finder's result record, kept whole for the copies.
template <std::size_t Bytes>
struct FinderRecord {
  uint8_t bytes[Bytes];
};

class TARN_EXPORT LinePatternFinder {
 public:
  LinePatternFinder() = default;
  LinePatternFinder(const LinePatternFinder&) = default;
  LinePatternFinder& operator=(const LinePatternFinder&) = default;

  double GetMinWidthMM() { return minWidth_; }
  void SetMinWidthMM(double v) { minWidth_ = v; }
  double GetMaxWidthMM() { return maxWidth_; }
  void SetMaxWidthMM(double v) { maxWidth_ = v; }
  double GetMinHeightMM() { return minHeight_; }
  void SetMinHeightMM(double v) { minHeight_ = v; }
  double GetMaxHeightMM() { return maxHeight_; }
  void SetMaxHeightMM(double v) { maxHeight_ = v; }
  double GetThreshold() { return threshold_; }
  void SetThreshold(double v) { threshold_ = v; }
  bool GetCanTouchBorder() { return canTouchBorder_; }
  void SetCanTouchBorder(bool v) { canTouchBorder_ = v; }
  unsigned int GetLinePatternCount() { return static_cast<unsigned int>(patterns_.size()); }

 private:
  double minWidth_ = 0.0, maxWidth_ = 0.0, minHeight_ = 0.0, maxHeight_ = 0.0;
  double threshold_ = 0.0;
  bool canTouchBorder_ = false;
  std::vector<FinderRecord<80>> patterns_;
};

class TARN_EXPORT SolidBlackBoxFinder {
 public:
  SolidBlackBoxFinder() = default;
  SolidBlackBoxFinder(const SolidBlackBoxFinder&) = default;
  SolidBlackBoxFinder& operator=(const SolidBlackBoxFinder&) = default;

  double GetMinWidthMM() { return minWidth_; }
  void SetMinWidthMM(double v) { minWidth_ = v; }
  double GetMaxWidthMM() { return maxWidth_; }
  void SetMaxWidthMM(double v) { maxWidth_ = v; }
  double GetMinHeightMM() { return minHeight_; }
  void SetMinHeightMM(double v) { minHeight_ = v; }
  double GetMaxHeightMM() { return maxHeight_; }
  void SetMaxHeightMM(double v) { maxHeight_ = v; }
  double GetThreshold() { return threshold_; }
  void SetThreshold(double v) { threshold_ = v; }
  unsigned int GetBoxCount() { return static_cast<unsigned int>(boxes_.size()); }

 private:
  double minWidth_ = 0.0, maxWidth_ = 0.0, minHeight_ = 0.0, maxHeight_ = 0.0;
  double threshold_ = 0.0;
  std::vector<FinderRecord<40>> boxes_;
};

class TARN_EXPORT BlobFinder {
 public:
  BlobFinder() = default;
  BlobFinder(const BlobFinder&) = default;
  BlobFinder& operator=(const BlobFinder&) = default;

  double GetThreshold() { return threshold_; }
  void SetThreshold(double v) { threshold_ = v; }
  unsigned int GetTemplateMatchCount() { return static_cast<unsigned int>(matches_.size()); }

 private:
  double threshold_ = 0.0;
  std::vector<FinderRecord<32>> matches_;
};

class TARN_EXPORT TextFinder {
 public:
  TextFinder() = default;
  TextFinder(const TextFinder&) = default;
  TextFinder& operator=(const TextFinder&) = default;

  double GetThreshold() { return threshold_; }
  void SetThreshold(double v) { threshold_ = v; }
  unsigned int GetTemplateMatchCount() { return static_cast<unsigned int>(matches_.size()); }

 private:
  double threshold_ = 0.0;
  std::vector<FinderRecord<64>> matches_;
};

}  // namespace Tarn
