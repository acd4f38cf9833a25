// The host's side of the registration data: the image-processing
// parameters with their tables, the thumbnails and the owners of reference
// images.
#include <cmath>
#include <numbers>
#include <utility>

#include "internal/ReleaseBody.h"
#include "tarn/Image.h"
#include "tarn/ImageRegistration.h"
#include "tarn/ImgProcParams.h"
#include "tarn/ThumbnailReps.h"

namespace Tarn {

namespace {
// The object with one more reference on it, for a copy that shares it.
template <class T>
T* Share(T* object) {
  // Null passes through unchanged, so optional members can be shared without a check at the
  // caller.
  if (object != nullptr) object->AddRefCount();
  return object;
}
}  // namespace

ImgProcParams::ImgProcParams(unsigned char maxVal, unsigned char blockWidth, unsigned char blockHeight,
                             unsigned char maxTics, unsigned char clips)
    : maxVal_(maxVal), blockWidth_(blockWidth), blockHeight_(blockHeight), maxTics_(maxTics), clips_(clips) {
  // The counter is wider than maxVal_ because an unsigned char could never pass 255 and the loop
  // would not end. Both tables have maxVal_ + 1 entries; with a block width of 8, entry 3 of
  // sumTable0_ is 24. The largest product, 255 * 255 = 65025, still fits 16 bits.
  for (unsigned int v = 0; v <= maxVal_; ++v) {
    sumTable0_.push_back(static_cast<uint16_t>(v * blockWidth_));
    sumTable1_.push_back(static_cast<uint16_t>(v * blockHeight_));
  }
  // The table gets its full size before any row pointer is taken. Cosine and sine of degree d lie
  // at 2 * d and 2 * d + 1, so degree 3 uses entries 6 and 7.
  trigValues_.resize(2 * kTrigRows);
  for (int degree = 0; degree < kTrigRows; ++degree) {
    trigValues_[2 * degree] = std::cos(degree * std::numbers::pi / 180.0);
    trigValues_[2 * degree + 1] = std::sin(degree * std::numbers::pi / 180.0);
  }
  // These pointers lead into the buffer of trigValues_, so that vector must not be resized
  // afterwards.
  for (int degree = 0; degree < kTrigRows; ++degree) trigRows_.push_back(&trigValues_[2 * degree]);
}

ImgProcParams::~ImgProcParams() = default;

ImgProcParams* ImgProcParams::Create(unsigned char maxVal, unsigned char blockWidth, unsigned char blockHeight,
                                     unsigned char maxTics, unsigned char clips) {
  ImgProcParams* params = new (std::nothrow) ImgProcParams(maxVal, blockWidth, blockHeight, maxTics, clips);
  // The caller receives a reference taken here and must release it. Null means that the object
  // itself could not be allocated.
  if (params != nullptr) params->AddRefCount();
  return params;
}

int32_t ImgProcParams::AddRefCount() { return detail::AddRef(refCount_); }
int32_t ImgProcParams::Release() { TARN_RELEASE_BODY(); }

ImageThumbnailRep* ImageThumbnailRep::Create() { TARN_CREATE_BODY(ImageThumbnailRep); }
ImageThumbnailRep::~ImageThumbnailRep() = default;
int32_t ImageThumbnailRep::AddRefCount() { return detail::AddRef(refCount_); }
int32_t ImageThumbnailRep::Release() { TARN_RELEASE_BODY(); }

ClassThumbnailRep* ClassThumbnailRep::Create() { TARN_CREATE_BODY(ClassThumbnailRep); }
ClassThumbnailRep::~ClassThumbnailRep() = default;
int32_t ClassThumbnailRep::AddRefCount() { return detail::AddRef(refCount_); }
int32_t ClassThumbnailRep::Release() { TARN_RELEASE_BODY(); }

ImgThumbrepUnsupportedFeatureException::~ImgThumbrepUnsupportedFeatureException() = default;
std::wstring ImgThumbrepUnsupportedFeatureException::GetErrorDescription() const {
  return BaseException::GetErrorDescription();
}

ImageRegistration::ImageRegistration()
    : params_(ImgProcParams::Create(kMaxVal, kBlockWidth, kBlockHeight, kMaxTics, kClips)) {
  // The destructor and the copies use params_ as never null, so construction must fail here rather
  // than leave it empty.
  if (params_ == nullptr) throw BaseException(ErrorId::kOutOfMemory);
}

ImageRegistration* ImageRegistration::Create() { return new ImageRegistration(); }

// The pairs are copied as bare pointers, which adds no references, so the loop takes one for both
// members of each pair. Without it, two destructors would give back the same reference.
ImageRegistration::ImageRegistration(const ImageRegistration& other)
    : references_(other.references_),
      params_(Share(other.params_)),
      classThumbnail_(Share(other.classThumbnail_)),
      imageThumbnail_(Share(other.imageThumbnail_)),
      secondClassThumbnail_(Share(other.secondClassThumbnail_)) {
  for (ReferenceImage& pair : references_) {
    Share(pair.first);
    Share(pair.second);
  }
}

ImageRegistration& ImageRegistration::operator=(const ImageRegistration& other) {
  if (this == &other) return *this;
  // The copy takes its references before the old ones are released, so an object held by both
  // sides does not drop to zero in between. If copying throws, this object is still unchanged.
  ImageRegistration copy(other);  // gives back what this one held
  std::swap(references_, copy.references_);
  std::swap(params_, copy.params_);
  std::swap(classThumbnail_, copy.classThumbnail_);
  std::swap(imageThumbnail_, copy.imageThumbnail_);
  std::swap(secondClassThumbnail_, copy.secondClassThumbnail_);
  return *this;
}

ImageRegistration::~ImageRegistration() {
  // Needs no null check, since the constructor guarantees params_ and copying and swapping keep it
  // set. The thumbnails and the members of a pair may be null.
  params_->Release();
  params_ = nullptr;
  if (secondClassThumbnail_ != nullptr) secondClassThumbnail_->Release();
  if (classThumbnail_ != nullptr) classThumbnail_->Release();
  if (imageThumbnail_ != nullptr) imageThumbnail_->Release();
  for (ReferenceImage& pair : references_) {
    if (pair.second != nullptr) pair.second->Release();
    if (pair.first != nullptr) pair.first->Release();
  }
}

// Takes over one reference from the caller for each thumbnail that is not null and adds none
// itself; null empties the slot. The old references go first, so passing an object already held
// here needs a further reference on it, as does passing one object for both class thumbnails.
void ImageRegistration::SetThumbnails(ClassThumbnailRep* classThumbnail, ImageThumbnailRep* imageThumbnail,
                                      ClassThumbnailRep* secondClassThumbnail) {
  if (classThumbnail_ != nullptr) classThumbnail_->Release();
  if (imageThumbnail_ != nullptr) imageThumbnail_->Release();
  if (secondClassThumbnail_ != nullptr) secondClassThumbnail_->Release();
  classThumbnail_ = classThumbnail;
  imageThumbnail_ = imageThumbnail;
  secondClassThumbnail_ = secondClassThumbnail;
}

// Plain new reports failure by an exception, so unlike ImgProcParams::Create this does not return
// null.
LinesRegistration* LinesRegistration::Create() { return new LinesRegistration(); }

// Only the second member of each pair is counted in this class; the first is copied as it stands.
// The destructor releases the same member alone, and the two loops must stay in step.
LinesRegistration::LinesRegistration(const LinesRegistration& other) : references_(other.references_) {
  for (ReferenceImage& pair : references_) Share(pair.second);
}

LinesRegistration& LinesRegistration::operator=(const LinesRegistration& other) {
  if (this == &other) return *this;
  // As in ImageRegistration, the new references are taken before the swap, and the temporary
  // releases the old ones at the end of the function.
  LinesRegistration copy(other);  // gives back what this one held
  std::swap(references_, copy.references_);
  return *this;
}

LinesRegistration::~LinesRegistration() {
  for (ReferenceImage& pair : references_) {
    // Matches the one reference per pair taken on copying; pair.first is left alone because this
    // class adds no reference to it.
    if (pair.second != nullptr) pair.second->Release();
  }
}

}  // namespace Tarn
