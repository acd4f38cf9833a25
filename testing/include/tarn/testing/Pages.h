// Synthetic page images for tests: a holder that releases an Image when the
// test is done with it, and builders of blank pages of each kind with a
// pattern or rectangles painted on them.
#pragma once

#include <cstdint>

#include "tarn/Image.h"

namespace tarn::testing {

// Holds one reference on an image (a new, empty one by default).
class ImageRef {
 public:
  ImageRef() : image_(Tarn::Image::Create()) {}
  explicit ImageRef(Tarn::Image* adopted) : image_(adopted) {}
  ~ImageRef() {
    if (image_) image_->Release();
  }
  ImageRef(const ImageRef&) = delete;
  ImageRef& operator=(const ImageRef&) = delete;

  Tarn::Image* get() const { return image_; }
  Tarn::Image* operator->() const { return image_; }

 private:
  Tarn::Image* image_;
};

enum class PageKind { kBitonal, kGray, kColour };

// A white page of the kind, size and resolution.
void MakeBlankPage(Tarn::Image* image, PageKind kind, uint32_t width, uint32_t height, float xdpi, float ydpi);

// Paints a filled rectangle (clipped to the page) with `value` as
// Image::SetPixel takes it (1 black for bitonal pages, 0-255, 0xRRGGBB).
void FillRect(Tarn::Image* image, int32_t left, int32_t top, int32_t width, int32_t height, int32_t value);

}  // namespace tarn::testing
