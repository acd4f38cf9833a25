// Fuzzes the clarity pass of the bitonal conversion's edge pass and the
// dithered rendering of picture areas on small pages.
//
// Input: byte 0 switches (resolution, picture and scanner-background masks,
// colour), bytes 1-2 width and height (1..128), byte 3 the number of
// settings items, three bytes per item (a field index and a signed 16-bit
// value); the rest fills the grey page (repeated), and a bit of every byte
// the masks. The page goes through the edge pass with the clarity pass on
// (automatic contrast), then straight into the dot assessment, the text
// mask and the rendering.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pageprep/BitonalSettings.h"
#include "pageprep/ClarityPass.h"
#include "pageprep/EdgePass.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/NoiseDots.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/PictureDither.h"
#include "pageprep/TextMask.h"

namespace {

constexpr size_t kMaxInput = 20000;
constexpr int32_t kMaxSide = 128;

int32_t bitonal_settings::* const kFields[] = {
    &bitonal_settings::block_step,        &bitonal_settings::speck_score_coeff,
    &bitonal_settings::small_speck_thr,   &bitonal_settings::large_speck_thr,
    &bitonal_settings::max_speck_count,   &bitonal_settings::min_speck_count,
    &bitonal_settings::speck_line_min,    &bitonal_settings::speck_spread,
    &bitonal_settings::dot_matrix_enable, &bitonal_settings::image_faint_dm_thr,
    &bitonal_settings::dm_step,           &bitonal_settings::dm_line_height,
    &bitonal_settings::dm_line_height_delta, &bitonal_settings::dm_line_jump,
    &bitonal_settings::dm_line_increase,  &bitonal_settings::dm_blank_lines,
    &bitonal_settings::dm_blank_lines_count, &bitonal_settings::dm_blank_gap,
    &bitonal_settings::dm_min_fill_perc,  &bitonal_settings::dm_max_fill_perc,
    &bitonal_settings::dm_vert_fill_thr,  &bitonal_settings::min_comp_dim_100,
    &bitonal_settings::min_comp_dim_200,  &bitonal_settings::min_comp_dim_300,
    &bitonal_settings::min_comp_dim_400,  &bitonal_settings::allowed_text_loss_perc,
    &bitonal_settings::max_allowed_contrast, &bitonal_settings::min_allowed_contrast,
    &bitonal_settings::text_by_orientation, &bitonal_settings::num_text_comp,
    &bitonal_settings::step,              &bitonal_settings::dither_quality,
    &bitonal_settings::halftone_lightness, &bitonal_settings::dither_neutral,
    &bitonal_settings::edge_aggressiveness, &bitonal_settings::smooth_image,
};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];

struct Owned {
  image_record r;
  Owned() { init_image_record(&r); }
  ~Owned() { free_image_record(&r); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > kMaxInput) return 0;
  const uint8_t flags = data[0];
  const int32_t w = 1 + data[1] % kMaxSide, h = 1 + data[2] % kMaxSide;
  const int32_t dpi = (flags & 3) == 0 ? 100 : (flags & 3) == 1 ? 200 : (flags & 3) == 2 ? 300 : 600;
  bitonal_settings s = default_bitonal_settings();
  s.adv_clarity = 1;
  size_t at = 4;
  for (int32_t k = 0; k < data[3] && at + 3 <= size; ++k, at += 3) {
    const int16_t v = static_cast<int16_t>(data[at + 1] | (data[at + 2] << 8));
    s.*kFields[data[at] % kFieldCount] = v;
  }
  hold_bitonal_settings_in_range(&s);
  const uint8_t* pixels = data + at;
  const size_t n = size - at;
  if (n == 0) return 0;
  auto byte_at = [&](int64_t i) { return pixels[static_cast<size_t>(i) % n]; };

  Owned grey, colour, pictures, background;
  if (alloc_image(&grey.r, 8, 1, w, h, dpi, dpi, 0, 0) < 0) return 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) grey.r.rows[y][x] = byte_at(int64_t{y} * w + x);
  const bool with_pictures = flags & 4, with_background = flags & 8;
  if (alloc_image(&pictures.r, 1, 1, w, h, dpi, dpi, 0, 0) < 0) return 0;
  if (alloc_image(&background.r, 1, 1, w, h, dpi, dpi, 0, 1) < 0) return 0;
  fill_image(&pictures.r, 0xFF);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t i = 0; i < pictures.r.bytes_per_row; ++i) {
      const uint8_t b = byte_at(int64_t{y} * 7 + i * 13);
      if (b & 0x80) pictures.r.rows[y][i] = static_cast<uint8_t>(b << 1);
      if (b & 0x40) background.r.rows[y][i] = b;
    }

  page_quad quad{};
  quad.tl = quad.lms_tl = {0.0, 0.0};
  quad.tr = quad.lms_tr = {w - 1.0, 0.0};
  quad.bl = quad.lms_bl = {0.0, h - 1.0};
  quad.br = quad.lms_br = {w - 1.0, h - 1.0};
  const orientation_settings orientation = default_orientation_settings();

  {
    Owned cls, rule, threshold;
    int32_t contrast = -1, limit = 0;
    build_class_image(s, orientation, grey.r, quad, with_pictures ? &pictures.r : nullptr,
                      with_background ? &background.r : nullptr, &contrast, &limit, &cls.r, &rule.r, &threshold.r);
    if (threshold.r.pixels == grey.r.pixels) init_image_record(&threshold.r);  // shared with the grey
  }
  {
    // The page cut at its middle grey, as a first result full of dots.
    Owned bits, specks, mask;
    if (threshold_to_bitonal(grey.r, &bits.r, 128) == 0) {
      int32_t small = 0, large = 0, dm = 0, kind = 0;
      assess_specks(s, bits.r, flags >> 4, &specks.r, &small, &large, &dm, &kind);
      if (alloc_image(&mask.r, 1, 1, w, h, dpi, dpi, 0, 0) == 0)
        measure_text_mask(bits.r, s, orientation, 1 + (flags >> 5), &mask.r);
      dot_matrix_score(s, bits.r, s.image_faint_dm_thr);
    }
  }
  {
    Owned out;
    int32_t box[4];
    image_record work = grey.r;
    if (flags & 0x10) {
      const int32_t bits = (flags & 0x20) ? 32 : 24;
      if (alloc_image(&colour.r, bits, bits / 8, w, h, dpi, dpi, 0, 0) < 0) return 0;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t i = 0; i < w * (bits / 8); ++i) colour.r.rows[y][i] = byte_at(int64_t{y} * 3 + i);
      work = colour.r;
    }
    render_picture_dither(s, work, pictures.r, &out.r, box);
  }
  return 0;
}
