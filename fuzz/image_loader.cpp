// See image_loader.h.
#include "image_loader.h"

#include <cstring>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"

namespace tarn::fuzz {
namespace {

// A small limit keeps each run fast; the refusal path is what matters here.
constexpr uint64_t kFuzzLoadLimit = 4u << 20;
constexpr size_t kMaxInput = 256 * 1024;

// Each length test comes before its comparison, so a short or empty input is never read past its
// end. memcmp is needed because the big-endian TIFF mark contains a zero byte.
int FormatOf(const uint8_t* b, size_t n) {
  if (n >= 4 && (std::memcmp(b, "II*", 3) == 0 || std::memcmp(b, "MM\0*", 4) == 0)) return Tarn::IFF_TIFF;
  if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return Tarn::IFF_PNG;
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Tarn::IFF_JPEG;
  if (n >= 2 && b[0] == 'B' && b[1] == 'M') return Tarn::IFF_BMP;
  return Tarn::IFF_Unknown;
}

// Changes are made to a clone, leaving the loaded image as an intact source for the copy. The
// rectangles start at negative coordinates to reach the clipping.
void Exercise(Tarn::Image* image) {
  Tarn::Image* copy = image->Clone(true);
  copy->RotateImage(Tarn::RI_Right90);
  copy->EraseRect(-3, 1, 7, 5);
  copy->CopyRectSafe(image, 2, -2, -1, 3, 9, 9, true);
  copy->CopyRectSafe(copy, 1, 1, 2, 0, 6, 6, true);  // into itself, overlapping
  copy->BinarizeWithNivra();
  copy->Release();
}

}  // namespace

int LoadImageInput(const uint8_t* data, size_t size, int format) {
  if (size > kMaxInput || FormatOf(data, size) != format) return 0;
  Tarn::Image::SetLoadLimit(kFuzzLoadLimit);
  // TIFF input is tried as page 0 and page 1, each in a new Image, so a refusal of one does not
  // stop the other.
  for (int32_t page = 0; page < (format == Tarn::IFF_TIFF ? 2 : 1); ++page) {
    Tarn::Image* image = Tarn::Image::Create();
    try {
      image->LoadFromMemory(data, size, page);
      Exercise(image);
    } catch (const Tarn::ImageException&) {
    }
    image->Release();
  }
  return 0;
}

}  // namespace tarn::fuzz
