// ImageRegistration, LinesRegistration and OCRRegistration: the reference
// data of the three registration modes (by layout, by lines, by OCR text).
//
// ImageRegistration owns its parameters, its thumbnails and its reference
// pairs (thumbnail and image); LinesRegistration owns only the images of its
// pairs. Their destructors give back what they own, in the order: the
// parameters, the second class thumbnail, the class thumbnail, the image
// thumbnail, then for each pair its image and its thumbnail. Copies share
// the pointers and take their own reference on everything the original
// owns, so that each copy's destructor gives back only its own references.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class Image;
class ImgProcParams;
class ImageThumbnailRep;
class ClassThumbnailRep;

using ReferenceImage = std::pair<ImageThumbnailRep*, Image*>;

class TARN_EXPORT ImageRegistration {
 public:
  // Parameters of the layout registration's comparisons.
  static constexpr unsigned char kMaxVal = 16;
  static constexpr unsigned char kBlockWidth = 1;
  static constexpr unsigned char kBlockHeight = 1;
  static constexpr unsigned char kMaxTics = 1;
  static constexpr unsigned char kClips = 5;

  ImageRegistration(const ImageRegistration& other);
  ImageRegistration& operator=(const ImageRegistration& other);
  ~ImageRegistration();

  static ImageRegistration* Create();
  ImgProcParams* GetImgProcParams() { return params_; }
  // Takes over the caller's references on both.
  void AddReferenceImage(ImageThumbnailRep* thumbnail, Image* image) { references_.emplace_back(thumbnail, image); }
  // Takes over the caller's reference; the previous one is released.
  void SetThumbnails(ClassThumbnailRep* classThumbnail, ImageThumbnailRep* imageThumbnail,
                     ClassThumbnailRep* secondClassThumbnail);

 protected:
  ImageRegistration();

 private:
  std::vector<ReferenceImage> references_;
  ImgProcParams* params_ = nullptr;
  ClassThumbnailRep* classThumbnail_ = nullptr;
  ImageThumbnailRep* imageThumbnail_ = nullptr;
  ClassThumbnailRep* secondClassThumbnail_ = nullptr;
};

class TARN_EXPORT LinesRegistration {
 public:
  LinesRegistration(const LinesRegistration& other);
  LinesRegistration& operator=(const LinesRegistration& other);
  ~LinesRegistration();

  static LinesRegistration* Create();
  // Takes over the caller's reference on the image; the thumbnail stays the
  // caller's.
  void AddReferenceImage(ImageThumbnailRep* thumbnail, Image* image) { references_.emplace_back(thumbnail, image); }

 protected:
  LinesRegistration() = default;

 private:
  std::vector<ReferenceImage> references_;
};

class TARN_EXPORT OCRRegistration {
 public:
  OCRRegistration() = default;
  OCRRegistration(const OCRRegistration& other) = default;
  OCRRegistration& operator=(const OCRRegistration& other) = default;

  double GetMaxXShift() { return maxXShift_; }
  void SetMaxXShiftMM(double shift) { maxXShift_ = shift; }
  double GetMaxYShift() { return maxYShift_; }
  void SetMaxYShiftMM(double shift) { maxYShift_ = shift; }
  int32_t GetMinWordSize() { return minWordSize_; }
  void SetMinWordSize(int32_t size) { minWordSize_ = size; }
  int32_t GetPageIndex() { return pageIndex_; }
  void SetPageIndex(int32_t index) { pageIndex_ = index; }
  int32_t GetPageIndex2() { return pageIndex2_; }
  void SetPageIndex2(int32_t index) { pageIndex2_ = index; }

 private:
  double maxXShift_ = 0.0;
  double maxYShift_ = 0.0;
  int32_t minWordSize_ = 0;
  int32_t pageIndex_ = 0;
  int32_t pageIndex2_ = 0;
};

}  // namespace Tarn
