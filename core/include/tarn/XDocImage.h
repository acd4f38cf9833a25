// XDocImage: an image stored with a document (for example a prepared zone
// image), with the rectangle it was cut from (O), the rectangle it was
// placed at (R) and the four corner points of the placement. Reference
// counted; Create returns one reference. The record holds one reference on
// its image, set with SetImage.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class Image;

class TARN_EXPORT XDocImage {
 public:
  static XDocImage* Create();
  int32_t AddRefCount();
  int32_t Release();

  // Copies share the image pointer and take no reference on it.
  XDocImage(const XDocImage& other);
  XDocImage& operator=(const XDocImage& other);

  Image* GetImage() { return image_; }
  // Takes a reference on the new image and gives back the old one.
  void SetImage(Image* image);
  const std::wstring& GetName() { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  int32_t GetPageNr() { return pageNr_; }
  void SetPageNr(int32_t page) { pageNr_ = page; }
  int32_t GetOLeft() { return oLeft_; }
  void SetOLeft(int32_t v) { oLeft_ = v; }
  int32_t GetOTop() { return oTop_; }
  void SetOTop(int32_t v) { oTop_ = v; }
  int32_t GetOWidth() { return oWidth_; }
  void SetOWidth(int32_t v) { oWidth_ = v; }
  int32_t GetOHeight() { return oHeight_; }
  void SetOHeight(int32_t v) { oHeight_ = v; }
  int32_t GetRLeft() { return rLeft_; }
  void SetRLeft(int32_t v) { rLeft_ = v; }
  int32_t GetRTop() { return rTop_; }
  void SetRTop(int32_t v) { rTop_ = v; }
  int32_t GetRWidth() { return rWidth_; }
  void SetRWidth(int32_t v) { rWidth_ = v; }
  int32_t GetRHeight() { return rHeight_; }
  void SetRHeight(int32_t v) { rHeight_ = v; }
  int32_t GetP1X() { return p1x_; }
  void SetP1X(int32_t v) { p1x_ = v; }
  int32_t GetP1Y() { return p1y_; }
  void SetP1Y(int32_t v) { p1y_ = v; }
  int32_t GetP2X() { return p2x_; }
  void SetP2X(int32_t v) { p2x_ = v; }
  int32_t GetP2Y() { return p2y_; }
  void SetP2Y(int32_t v) { p2y_ = v; }
  int32_t GetP3X() { return p3x_; }
  void SetP3X(int32_t v) { p3x_ = v; }
  int32_t GetP3Y() { return p3y_; }
  void SetP3Y(int32_t v) { p3y_ = v; }
  int32_t GetP4X() { return p4x_; }
  void SetP4X(int32_t v) { p4x_ = v; }
  int32_t GetP4Y() { return p4y_; }
  void SetP4Y(int32_t v) { p4y_ = v; }

 protected:
  XDocImage() = default;
  ~XDocImage();

 private:
  int32_t refCount_ = 0;
  Image* image_ = nullptr;
  std::wstring name_;
  int32_t pageNr_ = 0;
  int32_t oLeft_ = 0, oTop_ = 0, oWidth_ = 0, oHeight_ = 0;
  int32_t rLeft_ = 0, rTop_ = 0, rWidth_ = 0, rHeight_ = 0;
  int32_t p1x_ = 0, p1y_ = 0, p2x_ = 0, p2y_ = 0, p3x_ = 0, p3y_ = 0, p4x_ = 0, p4y_ = 0;
  // Host state: only the object that took the reference gives it back.
  bool ownsImage_ = false;
};

}  // namespace Tarn
