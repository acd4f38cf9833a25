// COMRField and COMRProcessing: the check-box (OMR) support of the forms
// model: one OMR field and the processing object. The field's rectangles
// belong to the OMR library and are not offered here.
//
// Automatic border fit (DoAutomaticBorderFit): the four (flag, margin in
// mm) pairs stand for the rectangle's left, right, top and bottom side, in
// that order. Each side whose flag is set moves to the nearest column (left,
// right) or row (top, bottom) within its margin (millimetres at the image's
// resolution, rounded half away from zero) that holds no black pixel over
// the rectangle's extent along that side (clipped to the image); on a tie
// the position nearer the rectangle's outside wins, and without an ink-free
// position the side stays. Sides move one after the other in the order
// given. The form flag is accepted and not used. Only bitonal images are
// fitted; any other image leaves the rectangle. Cost: O(margin * side
// length) per side.
#pragma once

#include <cstdint>

#include <atomic>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT COMRField {
 public:
  COMRField() = default;
  COMRField(const COMRField&) = default;
  COMRField& operator=(const COMRField&) = default;
  virtual ~COMRField() = default;
};

class Image;
struct tagRect;

class TARN_EXPORT COMRProcessing {
 public:
  // A new processor with one reference for the caller; BaseException 5
  // without memory.
  static COMRProcessing* Create();
  int32_t AddRefCount() { return ++refCount_; }
  int32_t Release();

  COMRProcessing() = default;
  // Copies start with no reference of their own.
  COMRProcessing(const COMRProcessing&) {}
  COMRProcessing& operator=(const COMRProcessing&) { return *this; }
  virtual ~COMRProcessing() = default;

  void DoAutomaticBorderFit(Image* image, bool left, double leftMarginMM, bool right, double rightMarginMM, bool top,
                            double topMarginMM, bool bottom, double bottomMarginMM, bool formDefinition,
                            tagRect* rect);

 private:
  std::atomic<int32_t> refCount_{0};
};

}  // namespace Tarn
