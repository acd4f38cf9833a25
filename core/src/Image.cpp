// The system's members of Image: the member-wise copy. The pixel pointer is
// copied as it is, so a copy shares the source's pixels; the copy does not
// own them and never frees them.
#include "tarn/Image.h"

namespace Tarn {

Image::Image(const Image& other) { *this = other; }

Image& Image::operator=(const Image& other) {
  if (this == &other) return *this;
  if (ownsData_ && data_ != other.data_) FreePixels();
  data_ = other.data_;
  width_ = other.width_;
  height_ = other.height_;
  byteWidth_ = other.byteWidth_;
  bitsPerSample_ = other.bitsPerSample_;
  samplesPerPixel_ = other.samplesPerPixel_;
  photometric_ = other.photometric_;
  fileFormat_ = other.fileFormat_;
  planarConfig_ = other.planarConfig_;
  xResolution_ = other.xResolution_;
  yResolution_ = other.yResolution_;
  imageByteSize_ = other.imageByteSize_;
  scalingFlags_ = other.scalingFlags_;
  reserved_ = other.reserved_;
  fileName_ = other.fileName_;
  ownsData_ = false;
  return *this;
}

}  // namespace Tarn
