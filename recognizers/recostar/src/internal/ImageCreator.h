// ImageCreator: hands a host Image to the engine as the pixel source of one
// image work item. Sizes and resolutions come from the image (a resolution
// that truncates to 0 becomes 200 dpi); the rows go over unchanged, no bit,
// colour or alignment conversion. The creator holds one reference on the
// image for its life.
//
// Rows: the engine gives the row length of its buffer. When that is longer
// than the image's row, the image's row is copied and the rest of the
// engine's row is filled with zero bytes, so nothing is read past the image.
#pragma once

#include <cstdint>

#include "tarn/recostar/PImageWorkItem.h"

namespace Tarn {

class Image;

class ImageCreator : public RecoStar::Parameter::Imaging::ImageCreator {
 public:
  // Resolution given to the engine for an image that has none.
  static constexpr int32_t kDefaultResolution = 200;
  static constexpr int32_t kBilevelFlag = 0x80;

  explicit ImageCreator(Image* image);
  ~ImageCreator();
  ImageCreator(const ImageCreator&) = delete;
  ImageCreator& operator=(const ImageCreator&) = delete;

  int32_t GetBitsPerPixel() override;
  bool CopyPixels(unsigned char* buffer, int32_t bytesPerRow) override;
  int32_t GetImageFlags() override;
  // 0 bilevel, 1 grey, 2 colour, 0 for anything else.
  int32_t GetColorType() override;

 private:
  Image* m_image;
};

}  // namespace Tarn
