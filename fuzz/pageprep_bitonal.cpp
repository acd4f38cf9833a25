// Fuzzes the bitonal conversion and the despeckle module through the whole
// library call: fuzzed settings items (every key the two modules and the
// orientation check read, the coefficient texts and the page-detection
// corners among them) go into the operations text, and a small fuzzed page
// (grey, colour, four-byte colour or 1-bit) goes through page_prep_kit with
// bitonal output, or with grey output and the orientation stage on.
//
// Input: byte 0 the page format and switches, bytes 1-2 width and height
// (1..96), byte 3 the number of settings items; per item a key index, a
// value kind and up to 12 value bytes; the rest fills the pixels (repeated).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pageprep/ImageRecord.h"
#include "pageprep/PagePrepKit.h"

namespace {

constexpr size_t kMaxInput = 8192;
constexpr int32_t kMaxSide = 96;

// Keys with a level digit get one of 1..5 appended before the suffix.
struct Key {
  const char* stem;
  const char* suffix;  // after the level digit, if any
  bool levelled;
};

constexpr Key kKeys[] = {
    {"edge_threshold", "", false},
    {"intelligent_contrast_enabled", "", false},
    {"global_threshold", "", false},
    {"intelligent_brightness_enabled", "", false},
    {"Advanced_Threshold_Dot_Matrix_Image_Enable", "", false},
    {"CBinarize.Use_Edge_Auto_Brightness_Always", ".Bool", false},
    {"CBinarize.Oversaturation_Coe", ".Int", false},
    {"CBinarize.Cleanup_Slider_Pos", ".Int", false},
    {"CBinarize.Contrast_Slider_Pos", ".Int", false},
    {"Nivra.Ignore.Pictures.Enable", "", false},
    {"Halftone.Enable", "", false},
    {"Nivra.Analyze.Color.Enable", "", false},
    {"Nivra.Dither.Detection.Enable", "", false},
    {"CBinarize.Avoid_Scanner_Bkg", ".Bool", false},
    {"CBinarize.Text_By_Auto_Orientation", ".Bool", false},
    {"CBinarize.Num_Text_Comp", ".Int", false},
    {"CBinarize.Dither_Pictures_Quality", ".Int", false},
    {"Halftone.Density", "", false},
    {"CBinarize.Dither_Pictures_Slider_Pos_Neutral", ".Int", false},
    {"CBinarize.Darken_Oversaturated", ".Bool", false},
    {"CBinarize.Manual_Contrast_Smoothing", ".Bool", false},
    {"Threshold.alpha_strength", "", false},
    {"CBinarize.Edge_Aggr", ".Int", false},
    {"CBinarize.Do_Adv_Clarity", ".Bool", false},
    {"CBinarize.Analyze_Red_", ".Bool", true},
    {"CBinarize.Analyze_Green_", ".Bool", true},
    {"CBinarize.Analyze_Blue_", ".Bool", true},
    {"CBinarize.Smooth_Image_", ".Bool", true},
    {"CBinarize.Protect_Small_Text_", ".Bool", true},
    {"CBinarize.Sand1x1_", ".Bool", true},
    {"CBinarize.Fill1x1nh_", ".Bool", true},
    {"CBinarize.Kill_Small_Diagonals_", ".Bool", true},
    {"CBinarize.Step_In_", ".Int", true},
    {"CBinarize.Step_", ".Int", true},
    {"CBinarize.Bkg_Suppression_Coe_", ".Int", true},
    {"CBinarize.Min_Auto_Brightness_", ".Int", true},
    {"CBinarize.Max_Auto_Brightness_", ".Int", true},
    {"CBinarize.Min_Allowed_Contrast_", ".Int", true},
    {"CBinarize.Max_Allowed_Contrast_", ".Int", true},
    {"CBinarize.Penalty_Flat_", ".Int", true},
    {"CBinarize.Penalty_Bright_", ".Int", true},
    {"CBinarize.Penalty_Dark_", ".Int", true},
    {"CBinarize.Min_Comp_Size_", ".Int", true},
    {"CBinarize.Min_Slant_Length_", ".Int", true},
    {"CBinarize.Min_Aspect_Ratio_", ".Double", true},
    {"CBinarize.Wei_Blue_To_Gray_", ".Int", true},
    {"CBinarize.Wei_Green_To_Gray_", ".Int", true},
    {"CBinarize.Wei_Red_To_Gray_", ".Int", true},
    {"CBinarize.Auto_Contrast_Coe_", ".String", true},
    {"CBinarize.Allowed_Text_Loss_Perc_", ".Int", true},
    {"CBinarize.Small_Speck_Thr_", ".Int", true},
    {"CBinarize.Large_Speck_Thr_", ".Int", true},
    {"CBinarize.Image_Faint_DM_Thr_", ".Int", true},
    {"CBinarize.Max_Speck_Count", ".Int", false},
    {"CBinarize.Block_Step", ".Int", false},
    {"CBinarize.DM_Step", ".Int", false},
    {"Barcode.sw.algorithm", "", false},
    {"CDespeck.Enable", "", false},
    {"Despeckle_enable_despeckle", "", false},
    {"Despeckle.speckle_width", "", false},
    {"Despeckle.speckle_height", "", false},
    {"DetectOrientation.HW.Complete", "", false},
    {"CAOrient.Num_Act_To_Avg", ".Int", false},
    {"CAOrient.User1_Filename1", ".Str", false},
    {"CSkwDet.ProcessedPageTLX", ".Double", false},
    {"CSkwDet.ProcessedPageTRY", ".Double", false},
    {"CSkwDet.ProcessedPageBLX", ".Double", false},
    {"CSkwDet.ProcessedPageBRY", ".Double", false},
    {"CSkwDet.ProcessedPageLMSTLX", ".Double", false},
    {"CSkwDet.ProcessedPageLMSTLY", ".Double", false},
    {"CSkwDet.ProcessedPageLMSBRX", ".Double", false},
    {"CSkwDet.ProcessedPageLMSBRY", ".Double", false},
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return static_cast<int32_t>(v);
  }
  const uint8_t* rest(size_t* n) const {
    *n = size_ - at_;
    return data_ + at_;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A value text of the kind: a small integer, any integer, a double or a
// text of number characters (the coefficient texts).
std::string value_text(Reader& in, uint8_t kind) {
  char buffer[64];
  switch (kind % 4) {
    case 0:
      std::snprintf(buffer, sizeof buffer, "%d", static_cast<int32_t>(in.byte()) - 8);
      return buffer;
    case 1:
      std::snprintf(buffer, sizeof buffer, "%d", in.int32());
      return buffer;
    case 2: {
      const int32_t mantissa = in.int32();
      const int32_t exponent = static_cast<int8_t>(in.byte()) / 4;
      std::snprintf(buffer, sizeof buffer, "%de%d", mantissa, exponent);
      return buffer;
    }
    default: {
      static const char kChars[] = "0123456789.- -x9";
      std::string text;
      const int32_t n = in.byte() % 13;
      for (int32_t i = 0; i < n; ++i) text += kChars[in.byte() % (sizeof kChars - 1)];
      return text;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > kMaxInput) return 0;
  Reader in(data, size);
  const uint8_t mode = in.byte();
  const int32_t width = 1 + in.byte() % kMaxSide;
  const int32_t height = 1 + in.byte() % kMaxSide;
  const int32_t items = in.byte() % 24;
  std::string operations = (mode & 0x10) ? "_LoadSettingsFile_<PropertyName=\"output_image_color_format\" Value=\"2\"> "
                                           "_LoadSettingsFile_<PropertyName=\"DetectOrientation.Enable\" Value=\"1\"> "
                                         : "_DoBinarization_ ";
  for (int32_t i = 0; i < items; ++i) {
    const Key& key = kKeys[in.byte() % (sizeof kKeys / sizeof kKeys[0])];
    std::string name = key.stem;
    if (key.levelled) name += std::to_string(1 + in.byte() % 5);
    name += key.suffix;
    const std::string value = value_text(in, in.byte());
    operations += "_LoadSettingsFile_<PropertyName=\"" + name + "\" Value=\"" + value + "\"> ";
  }

  static const int32_t kBits[] = {8, 24, 32, 1};
  const int32_t bits = kBits[mode & 3];
  image_record page;
  init_image_record(&page);
  if (alloc_image(&page, bits, bits == 24 ? 3 : bits == 32 ? 4 : 1, width, height, 100 + 100 * ((mode >> 2) & 3),
                  100 + 100 * ((mode >> 2) & 3), 0, 0) != 0)
    return 0;
  size_t pixel_bytes = 0;
  const uint8_t* pixels = in.rest(&pixel_bytes);
  size_t k = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < page.bytes_per_row; ++x)
      page.rows[y][x] = pixel_bytes ? pixels[k++ % pixel_bytes] : static_cast<uint8_t>(x * 37 + y);

  init_page_prep_kit(nullptr);
  image_record out;
  init_image_record(&out);
  char messages[256] = "";
  page_prep_kit(operations.c_str(), messages, sizeof messages, &page, &out, nullptr, nullptr, nullptr, nullptr);
  release_page_prep_kit_image(&out);
  shutdown_page_prep_kit();
  free_image_record(&page);
  return 0;
}
