// Fuzzes the side search on gray and colour images (with the corner
// background model it starts from, the streak columns, and shadow and small
// tab removal switched by the input) and the content skew estimate, on small
// fuzz-made 8- and 24-bit images with fuzz settings and a fuzz
// quadrilateral. Input: width and height bytes, a depth byte, 24 bytes of
// settings, then the pixels (repeated when the input runs short).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pageprep/BackgroundStats.h"
#include "pageprep/ContentSkew.h"
#include "pageprep/GraySideSearch.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/StreakColumns.h"

namespace {

constexpr size_t kHeader = 27;

int32_t signed16(const uint8_t* p) {
  int16_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader + 1 || size > 200000) return 0;
  const int32_t width = 1 + data[0] * 2, height = 1 + data[1] * 2;
  const bool colour = data[2] & 1;
  page_detect_settings s{};
  s.offsets = {data[3] - 4, data[4] - 4, data[5] - 4, data[6] - 4};
  s.band_left = data[7] - 8;
  s.band_top = data[8] - 8;
  s.white_bkg_threshold = data[9];
  for (int c = 0; c < 3; ++c) {
    s.org_dark_bkg_threshold[c] = data[10];
    s.org_bright_bkg_threshold[c] = data[11];
  }
  s.max_bkg_gray_diff = data[12];
  s.stats_bkg_corner_samples = data[13];
  s.min_corner_perc = data[14] % 101;
  s.max_corner_sigma1 = s.max_corner_sigma2 = data[15];
  s.max_median_diff = data[16];
  s.max_sigma_diff = data[16] / 2;
  s.step_black_bkg = data[17] % 40 - 2;
  s.step_white_bkg = data[18] % 40 - 2;
  s.single_bkg_check = data[19] & 1;
  s.bright_window = data[20];
  s.gray_stats_error_sum_thr_white_bkg = s.color_stats_error_sum_thr_white_bkg = data[21];
  s.gray_stats_error_sum_thr_black_bkg = s.color_stats_error_sum_thr_black_bkg = data[22];
  s.max_edge_jump_mult = signed16(data + 23);
  s.min_page_rect_support = data[25] % 64;
  s.min_num_lms_edges = data[25] / 4;
  s.min_num_edge_neighbors_black_bkg = s.min_num_edge_neighbors_white_bkg = data[26] % 12;
  s.auto_deskew_content = data[26] >> 7;
  // Shadows (all four sides, mode from the input), small tabs and streaks.
  s.Remove_Shadows = (data[19] >> 1) & 1;
  s.Remove_Shadows_Left = s.Remove_Shadows_Right = s.Remove_Shadows_Top = s.Remove_Shadows_Bottom =
      s.Remove_Shadows * (1 + (data[19] >> 2) % 3);
  s.Shadow_Diff = data[24] % 64;
  s.Shadow_Step = 1 + (data[19] >> 4) % 4;
  s.Shadow_Dist = data[12] % 80;
  s.Shadow_Min_Edge_Perc = data[14] % 50;
  s.Shadow_Min_Side_Count = data[15] % 8;
  s.Remove_Small_Tabs = (data[19] >> 6) & 1;
  s.thr_crop_crop = data[16] % 40;
  s.lms_tube_width = 1 + data[17] % 16;
  s.medium_page_perimeter = 300;
  s.large_page_perimeter = 600;
  s.lms_outside_margin = 2.0;
  s.passthrough_angle = 0.01;
  image_record image;
  init_image_record(&image);
  const int32_t bits = colour ? 24 : 8;
  if (alloc_image(&image, bits, bits / 8, width, height, 30 + data[2] / 2, 30 + data[2] / 2, 0, 1) != 0) return 0;
  const uint8_t* pixels = data + kHeader;
  const size_t count = size - kHeader;
  const int64_t row_bytes = image_row_data_bytes(bits, bits / 8, width);
  size_t k = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int64_t b = 0; b < row_bytes; ++b) image.rows[y][b] = pixels[k++ % count];
  }
  bkg_channel_stats stats{};
  page_detect_settings bounded = bitonal::bounded_search_settings(s, width, height);
  compute_bkg_stats(image, 0, bounded, &stats);
  page_skew_result skew{};
  page_quad quad{};
  init_page_detect_results(image, &skew, &quad);
  page_edge_state edges{};
  init_page_edge_lists(&edges);
  edges.column_count = width;
  edges.streak_columns = static_cast<int32_t*>(std::calloc(width, sizeof(int32_t)));
  edges.top_streak_columns = static_cast<int32_t*>(std::calloc(width, sizeof(int32_t)));
  edges.bottom_streak_columns = static_cast<int32_t*>(std::calloc(width, sizeof(int32_t)));
  if (edges.streak_columns && edges.top_streak_columns && edges.bottom_streak_columns) {
    find_streak_columns(image, bounded.offsets.left, bounded.offsets.right, bounded.offsets.top,
                        bounded.offsets.bottom, 1 + data[13] % 16, data[21] % 40, data[22] % 20, stats,
                        edges.streak_columns, edges.top_streak_columns, edges.bottom_streak_columns);
  }
  // Mid top/bottom edge rejection, a corner mask, and the stretch into the
  // page itself or into a private copy.
  s.remove_mid_top_bottom_edges = (data[26] >> 6) & 1;
  s.corner_mask_rad = data[23] % 16;
  for (int k = 0; k < 4; ++k) s.reserved[k] = static_cast<int32_t>(uint32_t{data[4 + k]} << 17 | data[8 + k]);
  const gray::page_picture picture{&image, ((data[26] >> 5) & 1) != 0, false};
  gray::find_page_sides(image, s, stats, &skew, &quad, &edges, &picture);
  estimate_content_skew(image, data[20] / 4, quad, &skew);
  free_page_edge_lists(&edges);
  free_image_record(&image);
  return 0;
}
