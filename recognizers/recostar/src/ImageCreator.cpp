/*
 * Offers an Image to the engine in the form it reads: size, resolution, pixel format and rows of
 * the engine's own width. Size and resolution are read once in the constructor, while the other
 * answers come from the image at each call. The object holds a reference on the image for its
 * whole life.
 */
#include "internal/ImageCreator.h"

#include <algorithm>
#include <cstring>

#include "tarn/Image.h"

namespace Tarn {
namespace {

// Drops the fraction, so 299.9 becomes 299, while 0.5 becomes 0 and is replaced by the default.
int32_t EngineResolution(float resolution) {
  const int32_t truncated = static_cast<int32_t>(resolution);
  return truncated == 0 ? ImageCreator::kDefaultResolution : truncated;
}

}  // namespace

ImageCreator::ImageCreator(Image* image) : m_image(image) {
  m_image->AddRefCount();
  m_width = static_cast<int32_t>(image->GetImageWidth());
  m_height = static_cast<int32_t>(image->GetImageHeight());
  m_xResolution = EngineResolution(image->GetXResolution());
  m_yResolution = EngineResolution(image->GetYResolution());
}

ImageCreator::~ImageCreator() { m_image->Release(); }

int32_t ImageCreator::GetBitsPerPixel() {
  return static_cast<int32_t>(m_image->GetBitsPerSample()) * m_image->GetSamplesPerPixel();
}

// Rows are copied one by one because the two widths may differ. With 10 image bytes and 12 engine
// bytes, 10 are copied and 2 zeroed; with 8 engine bytes, the last 2 image bytes are dropped.
bool ImageCreator::CopyPixels(unsigned char* buffer, int32_t bytesPerRow) {
  if (bytesPerRow <= 0) return true;
  const size_t engineRow = static_cast<size_t>(bytesPerRow);
  const size_t imageRow = m_image->GetByteWidth();
  const size_t copied = std::min(engineRow, imageRow);
  const unsigned char* pixels = m_image->GetData();
  for (uint32_t r = 0; r < m_image->GetImageHeight(); ++r) {
    unsigned char* target = buffer + r * engineRow;
    if (pixels != nullptr) std::memcpy(target, pixels + r * imageRow, copied);
    std::memset(target + copied, 0, engineRow - copied);
  }
  return true;
}

int32_t ImageCreator::GetImageFlags() { return m_image->IsBinary() ? kBilevelFlag : 0; }

int32_t ImageCreator::GetColorType() {
  if (m_image->IsBinary()) return 0;
  if (m_image->IsGray()) return 1;
  if (m_image->IsColor()) return 2;
  return 0;
}

}  // namespace Tarn
