// The colour correction module: maps every pixel of a 24-bit page through a
// cubic polynomial in its three channels, read from a scanner's coefficient
// file (60 little-endian doubles: three rows of 20 terms, one row an output
// channel, then a 32-bit smoothing mode: 0 none, 1 smooth before, other
// after), optionally with a 3 x 3 smoothing.
//
// The polynomial is turned into a table of 128^3 entries of three bytes
// (6 MiB) for the even inputs once; a process-wide cache keeps up to nine
// tables (at most 54 MiB), evicting the least used. A page then costs one
// lookup a pixel (the lowest bit of each channel is ignored). The cache is
// keyed by the full path (folder text followed by name text), so two
// folders holding the same name get their own tables.
//
// The file comes from "CColorCorr.Coefficients_Folder.Str" and
// "CColorCorr.Coefficients_File.Str" (both default empty); an empty name
// leaves the page alone with result 0. A file that cannot be opened (or is
// not a regular file of bounded size) gives -2, a short one or one with a
// coefficient that is not finite -8; the page stays as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pageprep/SettingsTable.h"
#include "pageprep/image_record.h"

inline constexpr int32_t kCorrectionTerms = 20;
inline constexpr int32_t kCorrectionTableEntries = 128 * 128 * 128;
inline constexpr int32_t kCorrectionCacheSlots = 9;

struct color_correction_settings {
  std::string folder;
  std::string name;
};

// a^3, a^2 b, a^2 c, a b^2, a b c, a c^2, b^3, b^2 c, b c^2, c^3, a^2, a b,
// a c, b^2, b c, c^2, a, b, c, 1.
void polynomial_terms(int32_t a, int32_t b, int32_t c, double terms[kCorrectionTerms]);
// One table entry: the three output bytes for inputs 2i, 2j, 2k, each sum
// rounded and held to 0..255 (a sum that is no number gives 0).
void color_correction_entry(const double coefficients[3 * kCorrectionTerms], int32_t i, int32_t j, int32_t k,
                            uint8_t out[3]);
// table: kCorrectionTableEntries x 3 bytes, entry (i, j, k) for inputs 2i,
// 2j, 2k with i slowest.
void build_color_correction_table(const double coefficients[3 * kCorrectionTerms], uint8_t* table);

// The coefficient file at an 8-bit Windows path, read like the settings
// files (a regular file of at most kMaxSettingsFileSize bytes, opened
// without waiting, so a pipe or a device cannot hold the call): 0 with the
// coefficients and the mode, -2 when it cannot be read so, -8 when it is
// short or holds a coefficient that is not finite.
int32_t read_color_correction_file(const std::string& path, double coefficients[3 * kCorrectionTerms],
                                   int32_t* mode);
// 0 with the slot, or -1 (no memory), -2 (cannot open) or -8 (short file,
// or a coefficient that is not finite).
int32_t load_color_correction_table(const color_correction_settings& settings, int32_t* slot);
void apply_color_table(image_record* image, int32_t slot);
int32_t apply_color_correction(image_record* image, int32_t slot, int32_t mode);
int32_t correct_page_colors(image_record* image, const color_correction_settings& settings);

// What the cache holds, for tests and diagnostics.
int32_t color_correction_slots_in_use();
std::string color_correction_slot_path(int32_t slot);
int32_t color_correction_slot_uses(int32_t slot);

namespace CColorCorr {
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
int32_t Rql_LoadSettings(int32_t image_bag, color_correction_settings* settings);
// Every key the colour correction reads, for the list of known settings.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);
}  // namespace CColorCorr
