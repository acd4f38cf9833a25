// Fuzzes the whole page road: one page_prep_kit call on a small page with
// the stages the input picks and settings items drawn from the input, so
// that a setting or a stored page-detection value that reaches a stage
// unchecked is found wherever it lands.
//
// Bytes 0-6 are the sheet and the operations: byte 0 the format (bits 0-1:
// grey, colour, bitonal, colour), a back side (bit 2) and the resolution
// (bits 3-5); bytes 1 and 2 the width and height (16..96); bytes 3-4 a mask
// of the stages (bit i switches kStages[i] on); byte 5 the quarter turns;
// byte 6 the seed of the page's pattern. Then settings, each three bytes
// and a value: two bytes choosing a key among the known settings (which
// include the stored detection record's keys), one byte the value's length
// (at most 31), and the value's text; a length byte of 0xF0 or more instead
// picks one of the extremes (kExtremes: the ends of 32 bits, NaN, the
// infinities, huge and tiny doubles) without a text; the choice 0xFFFF
// names the key itself (a length byte and the key's text, at most 63 bytes,
// before the value), so that saved inputs keep their keys when the list
// grows. Quotes and angle
// brackets become digits, so that every item stays one item.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "pageprep/ImageRecord.h"
#include "pageprep/PagePrepKit.h"
#include "pageprep/SettingsTable.h"

namespace {

constexpr size_t kMaxInput = 4096;
constexpr size_t kHeaderBytes = 7;
constexpr int32_t kSmallestSide = 16;
constexpr int32_t kSideSpread = 81;  // sides 16..96
constexpr size_t kLongestValue = 31;
constexpr size_t kLongestKey = 63;  // the longest known keys are over 31 bytes
constexpr int32_t kMessageSize = 512;

constexpr const char* kStages[] = {
    "_DoHealthAnalysis_",     "_DoCropCorrection_",    "_DoSkewCorrectionPage_", "_DoSkewCorrectionAlt_",
    "_DoHoleFill_",           "_DoBlankPageDetection_", "_DoColorDetection_",    "_DoScannerBkgFill_",
    "_DoBinarization_",       "_DoContourCleaning_",   "_DoBorderCrop_",        "_DoBleach",
    "_DoMergeFrontBack_",     "_Do90DegreeRotation_",
};
constexpr int32_t kFormats[4][2] = {{8, 1}, {24, 3}, {1, 1}, {24, 3}};
constexpr int32_t kDpis[8] = {75, 100, 150, 200, 240, 300, 400, 600};

// A light sheet on a dark backing with dark marks inside it and a dark
// round spot near the left edge where a punch hole would be; the seed moves
// the sheet and the marks.
void paint_sheet(image_record* page, uint32_t seed) {
  const int32_t w = page->width, h = page->height, inset = 2 + static_cast<int32_t>(seed % 5);
  const int32_t spp = page->samples_per_pixel;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const bool sheet = x >= inset && x < w - inset && y >= inset + 1 && y < h - inset;
      const bool mark = sheet && ((x / 3 + y / 5 + static_cast<int32_t>(seed)) % 7 == 0) && x > w / 4;
      const int32_t dx = x - inset - 4, dy = y - h / 2;
      const bool hole = dx * dx + dy * dy <= 6;
      uint8_t level = sheet ? 220 : 30;
      if (mark || hole) level = 20;
      if (page->bits_per_pixel == 1) {
        uint8_t& byte = page->rows[y][x >> 3];
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        byte = level > 128 ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
      } else {
        for (int32_t c = 0; c < spp; ++c)
          page->rows[y][x * spp + c] = static_cast<uint8_t>(level + (c == 2 && (seed & 8) && mark ? 150 : 0));
      }
    }
  }
}

std::string operations_of(const uint8_t* data) {
  const uint32_t mask = uint32_t{data[3]} | uint32_t{data[4]} << 8;
  std::string ops;
  for (size_t i = 0; i < sizeof kStages / sizeof kStages[0]; ++i) {
    if ((mask >> i & 1) == 0) continue;
    ops += kStages[i];
    if (std::string(kStages[i]) == "_Do90DegreeRotation_") ops += std::to_string(data[5] % 5);
    ops += ' ';
  }
  return ops;
}

// Values at the ends of what a setting's type holds or parses, which
// random texts would seldom spell.
constexpr const char* kExtremes[] = {
    "-2147483648", "2147483647", "-2147483647", "nan",  "inf",    "-inf",   "1e308", "-1e308",
    "1e19",        "-1e19",      "4294967295",  "2147483648", "1e-320", "-nan", "0",     "-1",
};
constexpr uint8_t kFirstExtreme = 0xF0;
static_assert(sizeof kExtremes / sizeof kExtremes[0] == 256 - kFirstExtreme);

// A text of at most `longest` bytes at data[*at] with its length byte
// first, made safe for an item.
std::string item_text(const uint8_t* data, size_t size, size_t* at, size_t longest) {
  if (*at >= size) return std::string();
  const size_t length = std::min<size_t>(data[*at] % (longest + 1), size - *at - 1);
  std::string text(reinterpret_cast<const char*>(data + *at + 1), length);
  for (char& c : text) {
    if (c == '"' || c == '<' || c == '>' || c == '\0') c = '1';
  }
  *at += 1 + length;
  return text;
}

// A setting's value: one of the extremes, picked by its one byte, or a
// text.
std::string value_text(const uint8_t* data, size_t size, size_t* at) {
  if (*at < size && data[*at] >= kFirstExtreme) return kExtremes[data[(*at)++] - kFirstExtreme];
  return item_text(data, size, at, kLongestValue);
}

// The settings records after the header, as inline property items.
std::string settings_items(const uint8_t* data, size_t size) {
  constexpr size_t kNamedKey = 0xFFFF;
  const auto& known = pageprep::known_settings();
  std::string items;
  size_t at = kHeaderBytes;
  while (at + 3 <= size && !known.empty()) {
    const size_t choice = size_t{data[at]} | size_t{data[at + 1]} << 8;
    at += 2;
    const std::string key =
        choice == kNamedKey ? item_text(data, size, &at, kLongestKey) : known[choice % known.size()].key;
    const std::string value = value_text(data, size, &at);
    items += "_LoadSettingsFile_<PropertyName=\"" + key + "\" Value=\"" + value + "\"> ";
  }
  return items;
}

bool make_side(const uint8_t* data, image_record* page) {
  init_image_record(page);
  const int32_t format = data[0] & 3;
  const int32_t dpi = kDpis[(data[0] >> 3) & 7];
  const int32_t w = kSmallestSide + data[1] % kSideSpread, h = kSmallestSide + data[2] % kSideSpread;
  if (alloc_image(page, kFormats[format][0], kFormats[format][1], w, h, dpi, dpi, 0, 1) != 0) return false;
  paint_sheet(page, data[6]);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes || size > kMaxInput) return 0;
  image_record front, back;
  if (!make_side(data, &front)) return 0;
  const bool duplex = (data[0] & 4) != 0;
  if (duplex && !make_side(data, &back)) {
    free_image_record(&front);
    return 0;
  }
  const std::string ops = operations_of(data) + settings_items(data, size);
  char messages[kMessageSize] = "";
  image_record front_out{}, back_out{};
  init_page_prep_kit(nullptr);
  page_prep_kit(ops.c_str(), messages, kMessageSize, &front, &front_out, nullptr, duplex ? &back : nullptr,
                duplex ? &back_out : nullptr, nullptr);
  release_page_prep_kit_image(&front_out);
  if (duplex) release_page_prep_kit_image(&back_out);
  shutdown_page_prep_kit();
  free_image_record(&front);
  if (duplex) free_image_record(&back);
  return 0;
}
