// Fuzzes the geometry modules through page_prep_kit: small images made from
// the fuzz bytes (1, 8, 24 or 32 bits, up to 48 x 48 pixels, resolutions
// that may differ), the flags that switch the modules (quarter turns, border
// crop with deskew and crop, front/back merge with a back side) and inline
// settings items for their keys and the stored detection results (angle,
// shifts, rotated size, deskew type, corners, clip, merge type, paper code). Values of sizes are capped so that no result is
// larger than a few hundred pixels; everything else takes any value.
//
// Input: 8 header bytes (format, width, height, x and y dpi, flags, back
// format, reserved), then (key byte, 4 value bytes) items; the pixels come
// from the same bytes repeated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pageprep/ImageRecord.h"
#include "pageprep/PagePrepKit.h"

namespace {

constexpr size_t kMaxInput = 4096;
constexpr int32_t kMaxSide = 48;
constexpr int32_t kMaxSize = 300;  // rotated sizes, clip widths

struct Key {
  const char* name;
  int kind;  // 0 int any value, 1 int capped size, 2 double, 3 int small (-2..6)
};

constexpr Key kKeys[] = {
    {"CSkwDet.Angle.Double", 2},
    {"CSkwDet.ShiftX.Double", 2},
    {"CSkwDet.ShiftY.Double", 2},
    {"CSkwDet.RotWidth.Int", 1},
    {"CSkwDet.RotHeight.Int", 1},
    {"CSkwDet.DeskewType.Int", 3},
    {"CSkwDet.UsePageTLX.Double", 2},
    {"CSkwDet.UsePageTLY.Double", 2},
    {"CSkwDet.UsePageBRX.Double", 2},
    {"CSkwDet.UsePageBRY.Double", 2},
    {"CSkwDet.UsePageTRX.Double", 2},
    {"CSkwDet.UsePageBLY.Double", 2},
    {"CSkewDetect.Width_No_Filler.Int", 1},
    {"CSkewDetect.Height_No_Filler.Int", 1},
    {"CSkewDetect.Blue.Median.Byte", 0},
    {"output_image_color_format", 3},
    {"SkewCorrection.Resample_Method", 3},
    {"CSkwCor.Do_Fast_Rotation.Bool", 3},
    {"Deskew.ResampleMethod.AngleThreshold.Bilinear", 0},
    {"Nivra.ManualClip.Enable", 3},
    {"Nivra.ManualClip.Left", 0},
    {"Nivra.ManualClip.Top", 0},
    {"Nivra.ManualClip.Width", 0},
    {"Nivra.ManualClip.Height", 0},
    {"CBrdCrop.Crop_Dist.Int", 0},
    {"CBrdCrop.Crop_Dist_Prorate_for_DPI.BOOL", 3},
    {"CMergeFB.Type.Int", 3},
    {"CMergeFB.Gap_Width.Int", 1},
    {"CMergeFB.Frame_Width.Int", 1},
    {"CMergeFB.Do_Frame.Bool", 3},
    {"CMergeFB.Prorate_By_DPI.Bool", 3},
    {"Merge.Max.Paper.Size", 0},
    {"CMergeFB.Fill_Color_Red.Byte", 0},
    {"DetectOrientation.Found.Front", 3},
    {"DetectOrientation.Found.back", 3},
    {"CDPICorr.Enable", 3},
};

std::string item(const char* key, const std::string& value) {
  return std::string("_LoadSettingsFile_<PropertyName=\"") + key + "\" Value=\"" + value + "\"> ";
}

std::string value_text(const Key& key, int32_t raw) {
  char text[64];
  switch (key.kind) {
    case 1: std::snprintf(text, sizeof text, "%d", raw % (kMaxSize + 10) - 5); break;
    case 2: std::snprintf(text, sizeof text, "%.3f", (raw % 2000000) / 1000.0); break;
    case 3: std::snprintf(text, sizeof text, "%d", raw % 9 - 2); break;
    default: std::snprintf(text, sizeof text, "%d", raw); break;
  }
  return text;
}

struct Image {
  image_record record{};
  explicit Image(int32_t bits, int32_t width, int32_t height, int32_t x_dpi, int32_t y_dpi, const uint8_t* data,
                 size_t size) {
    init_image_record(&record);
    const int32_t samples = bits == 1 ? 1 : bits / 8;
    if (alloc_image(&record, bits, samples, width, height, x_dpi, y_dpi, 0, 1) != 0) return;
    size_t k = 0;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t b = 0; b < record.bytes_per_row; ++b, ++k) record.rows[y][b] = size ? data[k % size] : 0;
    }
  }
  ~Image() { free_image_record(&record); }
};

int32_t bits_of(uint8_t v) {
  constexpr int32_t kBits[4] = {1, 8, 24, 32};
  return kBits[v % 4];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > kMaxInput) return 0;
  const int32_t bits = bits_of(data[0]);
  const int32_t width = 1 + data[1] % kMaxSide, height = 1 + data[2] % kMaxSide;
  const int32_t dpis[4] = {100, 150, 200, 300};
  const int32_t x_dpi = dpis[data[3] % 4], y_dpi = dpis[data[4] % 4];
  const uint8_t flags = data[5];
  const int32_t back_bits = data[6] & 1 ? bits : bits_of(data[6] >> 1);
  std::string ops;
  if (flags & 1) ops += "_Do90DegreeRotation_" + std::to_string((flags >> 1) % 4) + " ";
  if (flags & 8) ops += "_DoBorderCrop_ _DoSkewCorrectionPage_ _DoCropCorrection_ ";
  if (flags & 16) ops += "_DoMergeFrontBack_ ";
  for (size_t at = 8; at + 5 <= size; at += 5) {
    int32_t raw;
    std::memcpy(&raw, data + at + 1, sizeof raw);
    if (raw < 0) raw = -(raw + 1);
    const Key& key = kKeys[data[at] % (sizeof kKeys / sizeof kKeys[0])];
    ops += item(key.name, value_text(key, raw));
  }
  Image front(bits, width, height, x_dpi, y_dpi, data, size);
  Image back(back_bits, height, width, x_dpi, y_dpi, data + 1, size - 1);
  const bool two_sided = (flags & 64) != 0;
  image_record front_out{}, back_out{};
  char messages[512] = "";
  init_page_prep_kit(nullptr);
  page_prep_kit(ops.c_str(), messages, sizeof messages, &front.record, &front_out, nullptr,
                two_sided ? &back.record : nullptr, two_sided ? &back_out : nullptr, nullptr);
  release_page_prep_kit_image(&front_out);
  release_page_prep_kit_image(&back_out);
  shutdown_page_prep_kit();
  return 0;
}
