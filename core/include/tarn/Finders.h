// The anchor finders of the forms model: their search settings (sizes in
// millimetres, thresholds), reference counting, and the searches of the
// registration library's stand-in (host/src/Finders.cpp).
//
// Every Match searches a search image (a cut of the document page whose
// top-left corner lies at (mappedLeft, mappedTop) of that page) for an
// anchor that the reference page holds in its search area at (areaLeft,
// areaTop). Found, it answers a new MatchResult (one reference for the
// caller) with one match region: the anchor's reference point on the
// reference page, the shift from it to where the anchor was found on the
// document page, and the finder's score as the region's first
// floating-point value (the other two, the weights, are 1.0); the score is
// also the match confidence. Not found, or found with a score below the
// finder's threshold: null. The four whole numbers that follow the search
// image are reserved and not read. All pixel values are those of the search
// image's resolution; a search image that is not bitonal finds nothing.
//
// Models:
//   - LinePatternFinder: DetectLines (LinesDetection) on the search image,
//     with the shortest line set to the pattern's minimum width or height
//     (3 mm when none is given); a line must also be within the maximum
//     width (horizontal) or height (vertical) when one is given. Where a
//     horizontal and a vertical line cross or meet, the arms that reach out
//     more than a tolerance (three line widths, at least 1 mm) name the
//     shape. Pattern bits:
//         1 corner, arms right and down      2 corner, arms left and down
//         4 corner, arms right and up        8 corner, arms left and up
//        16 T, arms left, right and down    32 T, arms left, right and up
//        64 T, arms up, down and right     128 T, arms up, down and left
//       256 cross, all four arms           512 a horizontal line (its middle)
//      1024 a vertical line (its middle)
//     The reference point is the anchor centre (AnchorCenter, relative to
//     the search area); the candidate of the asked shape nearest to it is
//     taken, with score 1 - distance / diagonal of the search image. Without
//     CanTouchBorder a candidate whose lines touch the search image's
//     border is refused.
//   - SolidBlackBoxFinder: 8-connected black regions of the search image
//     whose bounding box lies within the size limits (the finder's minimum
//     and maximum millimetres where set, otherwise half to one and a half
//     times the anchor rectangle); the score is the fill (black pixels over
//     the bounding box); of the regions whose fill reaches the threshold
//     the one whose centre is nearest the anchor rectangle's centre is
//     taken. Reference point: the anchor rectangle's centre.
//   - BlobFinder: the blob rectangle of the source (reference page) image is
//     matched into the search image with the registration's bitonal
//     matching kernel (BitonalMatch.h) over the whole search image; the
//     score is the kernel's agreement (null when it cannot measure).
//     Reference point: the anchor rectangle's centre.
//   - TextFinder: the search image is recognised whole with the profile
//     (ZoneRecognizing) and the keyword looked for in the characters' texts
//     (exact, first occurrence); the score is the mean confidence of the
//     characters that spell it, the found point the centre of their boxes.
//     Reference point: the anchor rectangle's centre.
// Costs: lines and boxes one pass over the search image plus the lines or
// regions found (line pairs are compared all with all); the blob the
// kernel's cost; the text one recognition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class Image;
class MatchResult;
class ZoneRecogProfile;

// A finder's result record, kept whole for the copies.
template <std::size_t Bytes>
struct FinderRecord {
  uint8_t bytes[Bytes];
};

// A reference count that stays with its object when the object is copied.
struct FinderRefCount {
  int32_t count = 0;
  FinderRefCount() = default;
  FinderRefCount(const FinderRefCount&) {}
  FinderRefCount& operator=(const FinderRefCount&) { return *this; }
};

class TARN_EXPORT LinePatternFinder {
 public:
  // A new finder with one reference; BaseException 5 without memory.
  static LinePatternFinder* Create();
  int32_t AddRefCount() { return ++ref_.count; }
  int32_t Release();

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

  MatchResult* Match(int32_t patternType, Image* searchImage, int32_t, int32_t, int32_t, int32_t,
                     int32_t anchorLeft, int32_t anchorTop, int32_t anchorWidth, int32_t anchorHeight,
                     int32_t areaLeft, int32_t areaTop, int32_t mappedLeft, int32_t mappedTop, int32_t centreX,
                     int32_t centreY, double minWidthMM, double maxWidthMM, double minHeightMM,
                     double maxHeightMM);

 private:
  double minWidth_ = 0.0, maxWidth_ = 0.0, minHeight_ = 0.0, maxHeight_ = 0.0;
  double threshold_ = 0.0;
  bool canTouchBorder_ = false;
  std::vector<FinderRecord<80>> patterns_;
  FinderRefCount ref_;
};

class TARN_EXPORT SolidBlackBoxFinder {
 public:
  static SolidBlackBoxFinder* Create();
  int32_t AddRefCount() { return ++ref_.count; }
  int32_t Release();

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

  MatchResult* Match(Image* searchImage, int32_t, int32_t, int32_t, int32_t, int32_t anchorLeft,
                     int32_t anchorTop, int32_t anchorWidth, int32_t anchorHeight, int32_t areaLeft,
                     int32_t areaTop, int32_t mappedLeft, int32_t mappedTop);

 private:
  double minWidth_ = 0.0, maxWidth_ = 0.0, minHeight_ = 0.0, maxHeight_ = 0.0;
  double threshold_ = 0.0;
  std::vector<FinderRecord<40>> boxes_;
  FinderRefCount ref_;
};

class TARN_EXPORT BlobFinder {
 public:
  static BlobFinder* Create();
  int32_t AddRefCount() { return ++ref_.count; }
  int32_t Release();

  BlobFinder() = default;
  BlobFinder(const BlobFinder&) = default;
  BlobFinder& operator=(const BlobFinder&) = default;

  double GetThreshold() { return threshold_; }
  void SetThreshold(double v) { threshold_ = v; }
  unsigned int GetTemplateMatchCount() { return static_cast<unsigned int>(matches_.size()); }

  MatchResult* Match(Image* searchImage, Image* sourceImage, int32_t, int32_t, int32_t, int32_t, int32_t blobLeft,
                     int32_t blobTop, int32_t blobWidth, int32_t blobHeight, int32_t anchorLeft, int32_t anchorTop,
                     int32_t anchorWidth, int32_t anchorHeight, int32_t areaLeft, int32_t areaTop,
                     int32_t mappedLeft, int32_t mappedTop);

 private:
  double threshold_ = 0.0;
  std::vector<FinderRecord<32>> matches_;
  FinderRefCount ref_;
};

class TARN_EXPORT TextFinder {
 public:
  static TextFinder* Create();
  int32_t AddRefCount() { return ++ref_.count; }
  int32_t Release();

  TextFinder() = default;
  TextFinder(const TextFinder&) = default;
  TextFinder& operator=(const TextFinder&) = default;

  double GetThreshold() { return threshold_; }
  void SetThreshold(double v) { threshold_ = v; }
  unsigned int GetTemplateMatchCount() { return static_cast<unsigned int>(matches_.size()); }

  MatchResult* Match(Image* searchImage, int32_t, int32_t, int32_t, int32_t, std::wstring keyword,
                     ZoneRecogProfile* profile, int32_t anchorLeft, int32_t anchorTop, int32_t anchorWidth,
                     int32_t anchorHeight, int32_t areaLeft, int32_t areaTop, int32_t mappedLeft,
                     int32_t mappedTop);

 private:
  double threshold_ = 0.0;
  std::vector<FinderRecord<64>> matches_;
  FinderRefCount ref_;
};

}  // namespace Tarn
