// The image-processing library's members of FieldDetection: reading one
// found field with its index checked.
#include "tarn/Exceptions.h"
#include "tarn/FieldDetection.h"

namespace Tarn {

sFieldInfo FieldDetection::GetField(unsigned int index) const {
  if (index >= fields_.size()) {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, static_cast<int32_t>(index),
                               static_cast<int32_t>(fields_.size()));
  }
  return fields_[index];
}

}  // namespace Tarn
