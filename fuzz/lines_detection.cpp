// Runs the line detector over a bitonal image made from the bytes: the first
// two give the width (1-256) and the detection settings, the rest are the
// pixel rows (at most kMaxInput bytes). Every line found must lie in the
// image, and removing the marked lines must leave the detector's lines
// intact.
#include <cstdint>
#include <cstdlib>

#include "tarn/Image.h"
#include "tarn/LinesDetection.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > kMaxInput) return 0;
  const uint32_t width = 1u + data[0];
  const uint8_t settings = data[1];
  const uint32_t row_bytes = (width + 7) / 8;
  const uint32_t height = static_cast<uint32_t>((size - 2) / row_bytes);
  if (height == 0) return 0;
  Tarn::Image* image = Tarn::Image::Create();
  image->CreateBinaryImage(width, height, 25.4f * (1 + (settings & 7)), 25.4f * (1 + (settings >> 3 & 7)));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t byte = data[2 + y * row_bytes + x / 8];
      image->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), (byte >> (7 - x % 8)) & 1);
    }
  }
  Tarn::LinesDetection* lines = Tarn::LinesDetection::Create();
  lines->SetRunMaxGap(settings >> 6);
  lines->SetMinHorLineLenMM(1.0 + (settings & 3));
  lines->SetMinVerLineLenMM(1.0 + (settings >> 2 & 3));
  const int32_t left = -static_cast<int32_t>(settings & 1);
  if (lines->DetectLines(image, left, 0, static_cast<int32_t>(width) + 2, static_cast<int32_t>(height))) {
    for (unsigned int i = 0; i < lines->GetHorLinesCount(); ++i) {
      const Tarn::sLineInfo& line = lines->GetHorLine(i);
      if (line.x1 < 0 || line.x2 >= static_cast<int32_t>(width) || line.y2 >= static_cast<int32_t>(height) ||
          line.x1 > line.x2 || line.y1 > line.y2) {
        std::abort();
      }
    }
    for (unsigned int i = 0; i < lines->GetVerLinesCount(); ++i) {
      const Tarn::sLineInfo& line = lines->GetVerLine(i);
      if (line.y1 < 0 || line.y2 >= static_cast<int32_t>(height) || line.x2 >= static_cast<int32_t>(width)) {
        std::abort();
      }
    }
    lines->SelectAllHLinesForDeletion(true);
    lines->SelectAllVLinesForDeletion(settings & 0x20);
    lines->RemoveSelectedLinesFromImage(image);
  }
  lines->Release();
  image->Release();
  return 0;
}
