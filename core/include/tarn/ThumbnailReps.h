// ImageThumbnailRep and ClassThumbnailRep: compact representations of an
// image and of a class used when a page is registered against references,
// and the exception of a thumbnail feature that is not supported. Both
// representations are reference counted; Create returns one reference.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT ImageThumbnailRep {
 public:
  static ImageThumbnailRep* Create();
  ImageThumbnailRep(const ImageThumbnailRep& other) = default;
  ImageThumbnailRep& operator=(const ImageThumbnailRep& other) = default;
  int32_t AddRefCount();
  int32_t Release();

 protected:
  ImageThumbnailRep() = default;
  virtual ~ImageThumbnailRep();

 private:
  int32_t refCount_ = 0;
};

class TARN_EXPORT ClassThumbnailRep {
 public:
  static ClassThumbnailRep* Create();
  ClassThumbnailRep(const ClassThumbnailRep& other) = default;
  ClassThumbnailRep& operator=(const ClassThumbnailRep& other) = default;
  int32_t AddRefCount();
  int32_t Release();

 protected:
  ClassThumbnailRep() = default;
  virtual ~ClassThumbnailRep();

 private:
  int32_t refCount_ = 0;
};

class TARN_EXPORT ImgThumbrepUnsupportedFeatureException : public BaseException {
 public:
  ImgThumbrepUnsupportedFeatureException(int32_t errorId, const std::wstring message)
      : BaseException(errorId, message) {}
  ImgThumbrepUnsupportedFeatureException(const ImgThumbrepUnsupportedFeatureException&) = default;
  ~ImgThumbrepUnsupportedFeatureException() override;
  std::wstring GetErrorDescription() const override;
};

}  // namespace Tarn
