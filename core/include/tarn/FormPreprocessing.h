// FormPreprocessing: the preprocessing methods of a form definition, run on
// each zone image cut from a registered page. Preprocess hands the zone
// image with the match result and the zone's defined and placed rectangles
// to each enabled method in turn and returns a new image owned by the
// caller (a copy when no method is enabled).
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/ImagePreprocessing.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT FormPreprocessing {
 public:
  FormPreprocessing() = default;
  FormPreprocessing(const FormPreprocessing& other) = default;
  FormPreprocessing& operator=(const FormPreprocessing& other) = default;

  int32_t GetIndexOfOwnerZone() { return indexOfOwnerZone_; }
  void SetIndexOfOwnerZone(int32_t index) { indexOfOwnerZone_ = index; }
  unsigned int GetPrepMethodCount() { return methods_.GetPrepMethodCount(); }
  ImagePreprocessing& GetMethods() { return methods_; }

  Image* Preprocess(Image* image, MatchResult* match, int32_t definedLeft, int32_t definedTop,
                    int32_t definedWidth, int32_t definedHeight, int32_t placedLeft,
                    int32_t placedTop, int32_t placedWidth, int32_t placedHeight);

 private:
  int32_t indexOfOwnerZone_ = -1;
  ImagePreprocessing methods_;
};

}  // namespace Tarn
