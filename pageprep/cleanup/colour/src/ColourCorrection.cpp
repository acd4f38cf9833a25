// The colour correction module; see ColourCorrection.h.
#include "pageprep/ColourCorrection.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ColourSimd.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/Pipeline.h"
#include "pageprep/SettingsFiles.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/Smoothing.h"
#include "pageprep/Timing.h"

namespace {

struct cache_slot {
  std::string path;
  std::unique_ptr<uint8_t[]> table;
  int32_t mode = 0;
  int32_t uses = 0;
};

// Process-wide, built on first use and kept for the life of the library.
cache_slot* cache_slots() {
  static cache_slot* slots = new cache_slot[kCorrectionCacheSlots];
  return slots;
}
int32_t g_slots_in_use = 0;

// The coefficient file: 60 little-endian doubles (20 terms for each of
// three channels) and a 32-bit mode.
constexpr size_t kCoefficientFileBytes = 8 * 3 * kCorrectionTerms + 4;
// Results of the table load: the file cannot be read, or does not hold
// coefficients.
constexpr int32_t kCannotOpen = -2;
constexpr int32_t kWrongFile = -8;

// The two texts that name the coefficient file: the folder (ending in its
// separator) and the name, joined as they are.
constexpr pageprep::SettingInfo kFolderSetting{"CColorCorr.Coefficients_Folder.Str", pageprep::SettingType::kText, 0, 1,
                                               0, "folder of the coefficient file, with its trailing separator"};
constexpr pageprep::SettingInfo kFileSetting{"CColorCorr.Coefficients_File.Str", pageprep::SettingType::kText, 0, 1, 0,
                                             "name of the coefficient file; empty: no correction"};

double read_le_double(const uint8_t* p) {
  uint64_t bits = 0;
  for (int32_t i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace

void polynomial_terms(int32_t a_in, int32_t b_in, int32_t c_in, double t[kCorrectionTerms]) {
  const double a = a_in, b = b_in, c = c_in;
  const double values[kCorrectionTerms] = {a * a * a, a * a * b, a * a * c, a * b * b, a * b * c, a * c * c, b * b * b,
                                           b * b * c, b * c * c, c * c * c, a * a,     a * b,     a * c,     b * b,
                                           b * c,     c * c,     a,         b,         c,         1.0};
  std::memcpy(t, values, sizeof values);
}

void color_correction_entry(const double coefficients[3 * kCorrectionTerms], int32_t i, int32_t j, int32_t k,
                            uint8_t out[3]) {
  double terms[kCorrectionTerms];
  polynomial_terms(2 * i, 2 * j, 2 * k, terms);
  for (int32_t s = 0; s < 3; ++s) {
    double v = 0;
    for (int32_t t = 0; t < kCorrectionTerms; ++t) v += terms[t] * coefficients[s * kCorrectionTerms + t];
    v += 0.5;
    // Large finite coefficients can still sum to inf - inf; a NaN holds to
    // 0 like any value below the range.
    out[s] = v >= 255 ? 255 : !(v > 0) ? 0 : static_cast<uint8_t>(v);
  }
}

void build_color_correction_table(const double coefficients[3 * kCorrectionTerms], uint8_t* table) {
  uint8_t* out = table;
  for (int32_t i = 0; i < 128; ++i)
    for (int32_t j = 0; j < 128; ++j)
      for (int32_t k = 0; k < 128; ++k, out += 3) color_correction_entry(coefficients, i, j, k, out);
}

int32_t read_color_correction_file(const std::string& path, double coefficients[3 * kCorrectionTerms],
                                   int32_t* mode) {
  // Read as the settings files are: a regular file of bounded size, so a
  // pipe or a device named here cannot hold the page.
  std::string content;
  if (path.empty() || !read_regular_file(path.c_str(), kMaxSettingsFileSize, content)) return kCannotOpen;
  if (content.size() < kCoefficientFileBytes) return kWrongFile;
  const uint8_t* header = reinterpret_cast<const uint8_t*>(content.data());
  for (int32_t k = 0; k < 3 * kCorrectionTerms; ++k) {
    coefficients[k] = read_le_double(header + 8 * k);
    // A coefficient that is not a number gives no colour at all.
    if (!std::isfinite(coefficients[k])) return kWrongFile;
  }
  const uint8_t* mode_bytes = header + kCoefficientFileBytes - 4;
  *mode = static_cast<int32_t>(uint32_t{mode_bytes[0]} | uint32_t{mode_bytes[1]} << 8 |
                               uint32_t{mode_bytes[2]} << 16 | uint32_t{mode_bytes[3]} << 24);
  return 0;
}

int32_t load_color_correction_table(const color_correction_settings& settings, int32_t* slot) {
  *slot = -1;
  cache_slot* slots = cache_slots();
  const std::string path = settings.folder + settings.name;
  for (int32_t s = 0; s < g_slots_in_use; ++s)
    if (slots[s].table && slots[s].path == path) {
      ++slots[s].uses;
      *slot = s;
      return 0;
    }
  int32_t s = 0;
  if (g_slots_in_use < kCorrectionCacheSlots) {
    s = g_slots_in_use++;
    slots[s].uses = 0;
  } else {
    for (int32_t k = 1; k < kCorrectionCacheSlots; ++k)
      if (slots[k].uses < slots[s].uses) s = k;
    slots[s].uses = 1;
  }
  cache_slot& target = slots[s];
  target.table.reset();
  target.path = path;
  double coefficients[3 * kCorrectionTerms];
  int32_t mode = 0;
  const int32_t r = read_color_correction_file(path, coefficients, &mode);
  if (r != 0) return r;
  // One byte past the last entry lets the lookup read every entry as four bytes.
  std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[size_t{kCorrectionTableEntries} * 3 + 1]);
  if (!table) return -1;
  build_color_correction_table(coefficients, table.get());
  target.table = std::move(table);
  target.mode = mode;
  *slot = s;
  return 0;
}

void apply_color_table(image_record* image, int32_t slot) {
  const uint8_t* table = cache_slots()[slot].table.get();
  const int32_t stride = image->samples_per_pixel;
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* p = image->rows[y];
    int32_t x = 0;
    if (stride == 3) {
      x = colour_table_row_vector(p, image->width, table);
      p += 3 * size_t(x);
      // Packed pixels: two at a time, each entry read as one four-byte word
      // (the table has a spare byte at its end) and written as three bytes.
      for (; x + 2 <= image->width; x += 2, p += 6) {
        const size_t i0 = 3 * ((size_t(p[0] >> 1) << 14) | (size_t(p[1] >> 1) << 7) | (p[2] >> 1));
        const size_t i1 = 3 * ((size_t(p[3] >> 1) << 14) | (size_t(p[4] >> 1) << 7) | (p[5] >> 1));
        uint32_t e0, e1;
        std::memcpy(&e0, table + i0, 4);
        std::memcpy(&e1, table + i1, 4);
        std::memcpy(p, &e0, 4);  // its fourth byte is overwritten next
        const uint16_t low = uint16_t(e1);
        std::memcpy(p + 3, &low, 2);
        p[5] = uint8_t(e1 >> 16);
      }
    }
    for (; x < image->width; ++x, p += stride) {
      const uint8_t* e = table + 3 * ((size_t(p[0] >> 1) * 128 + (p[1] >> 1)) * 128 + (p[2] >> 1));
      p[0] = e[0];
      p[1] = e[1];
      p[2] = e[2];
    }
  }
}

int32_t apply_color_correction(image_record* image, int32_t slot, int32_t mode) {
  if (image->bits_per_pixel != 24 || image->rows == nullptr) return 0;
  if (mode == 0) {
    apply_color_table(image, slot);
    return 0;
  }
  image_record copy;
  init_image_record(&copy);
  // Without room for the working copy the page stays as it was.
  int32_t r = clone_image(*image, &copy);
  if (r < 0) return r;
  if (mode == 1) {
    r = smooth_image_3x3(copy, image);
    if (r >= 0) apply_color_table(image, slot);
  } else {
    apply_color_table(&copy, slot);
    r = smooth_image_3x3(copy, image);
  }
  free_image_record(&copy);
  return r < 0 ? r : 0;
}

int32_t correct_page_colors(image_record* image, const color_correction_settings& settings) {
  if (settings.name.empty()) return 0;
  if (g_slots_in_use == 0)
    for (int32_t s = 0; s < kCorrectionCacheSlots; ++s) cache_slots()[s].uses = 0;
  int32_t slot = -1;
  const int32_t r = load_color_correction_table(settings, &slot);
  if (r < 0) return r;
  return apply_color_correction(image, slot, cache_slots()[slot].mode);
}

int32_t color_correction_slots_in_use() { return g_slots_in_use; }
std::string color_correction_slot_path(int32_t slot) { return cache_slots()[slot].path; }
int32_t color_correction_slot_uses(int32_t slot) { return cache_slots()[slot].uses; }

namespace CColorCorr {

int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  r = get_attribute_int(image_bag, "CColorCorr.Enable", kAttributeValue, enabled);
  return r < 0 ? r : 0;
}

int32_t Rql_LoadSettings(int32_t image_bag, color_correction_settings* settings) {
  char text[256] = {};
  settings->folder.clear();
  settings->name.clear();
  int32_t r = get_attribute_string(image_bag, kFolderSetting.key, kAttributeValue, text, sizeof text);
  if (r < 0) return r;
  if (r == kAttributeFound) settings->folder = text;
  std::memset(text, 0, sizeof text);
  r = get_attribute_string(image_bag, kFileSetting.key, kAttributeValue, text, sizeof text);
  if (r < 0) return r;
  if (r == kAttributeFound) settings->name = text;
  return 0;
}

void append_setting_infos(std::vector<pageprep::SettingInfo>* out) {
  out->push_back(kFolderSetting);
  out->push_back(kFileSetting);
}

namespace {

int32_t correct_side(int32_t bag) {
  int32_t enabled = 0;
  int32_t r = GetRqlEnableFromAttributeStore(bag, &enabled);
  if (r < 0 || enabled != 1) return r < 0 ? r : 0;
  int32_t image_bag = kFrontImageBag;
  if ((r = get_current_image_bag(bag, 1, &image_bag)) < 0) return r;
  color_correction_settings settings;
  if ((r = Rql_LoadSettings(image_bag, &settings)) < 0) return r;
  image_record image;
  init_image_record(&image);
  if ((r = get_image_attribute(image_bag, kImageKey, &image)) < 0) return r;
  if (image.rows == nullptr) return 0;
  return map_module_error(correct_page_colors(&image, settings));
}

}  // namespace

int32_t Rql_ProcessProc(int32_t bag) {
  module_timing_start(bag);
  int32_t r = 0;
  try {
    r = correct_side(bag);
  } catch (...) {
    r = map_module_error(kPpNoMemory);
  }
  module_timing_stop(bag, "CColorCorr.rql", 0);
  return r;
}

}  // namespace CColorCorr
