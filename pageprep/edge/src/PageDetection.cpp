// The detection driver and the page detection module; see PageDetection.h.
#include "pageprep/PageDetection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/BackgroundStats.h"
#include "pageprep/BitonalSideSearch.h"
#include "pageprep/BitonalStreaks.h"
#include "pageprep/BorderBands.h"
#include "pageprep/ContentSkew.h"
#include "pageprep/CropFallback.h"
#include "pageprep/EdgeDiagnostics.h"
#include "pageprep/EdgeFilter.h"
#include "pageprep/FillerTrim.h"
#include "pageprep/FrontBackReconcile.h"
#include "pageprep/GraySideSearch.h"
#include "pageprep/GrayConversion.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/PageDetectSettings.h"
#include "pageprep/PageBackground.h"
#include "pageprep/Pipeline.h"
#include "pageprep/ScanBacking.h"
#include "pageprep/SideGeometry.h"
#include "pageprep/StreakColumns.h"
#include "pageprep/Timing.h"

namespace {

constexpr int32_t kBinarizedImage = 2;
constexpr const char* kDoneKey = "CSkewDetect.Processing_Done.Bool";
// Backing samples below this many leave the stored background as it was.
constexpr int32_t kLeastBackgroundSamples = 32;

// Settings offsets and bands are in 1/200 inch; the stages work in pixels.
page_detect_settings pixel_settings(page_detect_settings s, const image_record& image) {
  const int64_t xd = image.x_dpi, yd = image.y_dpi;
  auto px = [](int64_t dpi, int32_t v, int64_t cap) {
    return static_cast<int32_t>(std::clamp<int64_t>(dpi * v / 200, 0, cap));
  };
  s.band_left = px(xd, s.band_left, image.width / 2);
  s.band_top = px(xd, s.band_top, image.height / 2);
  s.offsets.left = px(xd, s.offsets.left, image.width);
  s.offsets.right = px(xd, s.offsets.right, image.width);
  s.offsets.top = px(yd, s.offsets.top, image.height);
  s.offsets.bottom = px(yd, s.offsets.bottom, image.height);
  if (s.use_image == kBinarizedImage) s.Remove_Shadows = 0;
  return s;
}

// The colour of the scanner background on a 1-bit image: the majority of
// the pixels of its outer frame (four pixels wide); 0 black, 255 white.
uint8_t bitonal_frame_background(const image_record& image) {
  const int32_t w = image.width, h = image.height, band = std::min({4, w, h});
  int64_t white = 0, total = 0;
  auto at = [&](int32_t x, int32_t y) { return (image.rows[y][x >> 3] >> (7 - (x & 7))) & 1; };
  for (int32_t y = 0; y < h; ++y) {
    const bool frame_row = y < band || y >= h - band;
    for (int32_t x = 0; x < w; x += (frame_row ? 1 : std::max(1, w - 2 * band))) {
      if (!frame_row && x >= band && x < w - band) continue;
      white += at(x, y);
      ++total;
      if (!frame_row && x < band) {
        for (int32_t k = x + 1; k < band; ++k) white += at(k, y), ++total;
        for (int32_t k = w - band; k < w; ++k) white += at(k, y), ++total;
        break;
      }
    }
  }
  return 2 * white > total ? 255 : 0;
}

// The 1-bit form of a gray or colour page for the search.
int32_t binarize_for_search(const image_record& image, const page_detect_settings& s, image_record* bitonal) {
  image_record gray;
  init_image_record(&gray);
  const image_record* source = &image;
  int32_t r = 0;
  if (image.samples_per_pixel >= 3) {
    r = alloc_image(&gray, 8, 1, image.width, image.height, image.x_dpi, image.y_dpi, image.reserved, 0);
    if (r == 0) r = convert_color_to_gray(2, 11, 3, image, &gray);
    source = &gray;
  }
  if (r == 0) r = alloc_image(bitonal, 1, 1, image.width, image.height, image.x_dpi, image.y_dpi, image.reserved, 1);
  if (r == 0) r = dither_threshold_to_bitonal(*source, bitonal, nullptr, s.page_detect_contrast_thr, 0, 192);
  if (r == 0) paint_offset_margins(bitonal, s, 255);
  free_image_record(&gray);
  return r < 0 ? r : 0;
}

void drop_edge_result(page_skew_result* skew, page_quad* quad) {
  skew->max_index = -1;
  skew->angle = 0.0;
  skew->valid = 0;
  skew->confidence = 0;
  skew->support = 0;
  quad->found = 0;
}

void add_general_corners(const image_record& image, page_edge_state* edges) {
  const double right = image.width - 1.0, bottom = image.height - 1.0;
  bitonal::add_general_point(edges, 0.0, 0.0);
  bitonal::add_general_point(edges, right, 0.0);
  bitonal::add_general_point(edges, 0.0, bottom);
  bitonal::add_general_point(edges, right, bottom);
}

// Nothing trusted on this side: the page is the image less the filler
// bands at the left and top.
void apply_band_fallback(const image_record& image, int32_t band_left, int32_t band_top, page_skew_result* skew,
                         page_quad* quad, page_edge_state* edges) {
  const int32_t W = image.width, H = image.height;
  skew->angle = skew->page_angle = skew->alt_angle = 0.0;
  skew->max_index = -1;
  skew->deskew_type = 2;
  skew->shift_x = -band_left;
  skew->shift_y = -band_top;
  skew->rot_width = W - band_left;
  skew->rot_height = H - band_top;
  skew->confidence = skew->page_confidence = skew->alt_confidence = skew->crop_confidence = 0;
  skew->crop_confidence_left = skew->crop_confidence_right = skew->crop_confidence_top = 0;
  skew->crop_confidence_bottom = skew->support = 0;
  quad->tl = quad->lms_tl = {double(band_left), double(band_top)};
  quad->tr = quad->lms_tr = {W - 1.0, double(band_top)};
  quad->bl = quad->lms_bl = {double(band_left), H - 1.0};
  quad->br = quad->lms_br = {W - 1.0, H - 1.0};
  quad->found = 0;
  edges->left.count = edges->right.count = edges->top.count = edges->bottom.count = 0;
  edges->general_count = 0;
  bitonal::add_general_point(edges, quad->tl.x, quad->tl.y);
  bitonal::add_general_point(edges, quad->tr.x, quad->tr.y);
  bitonal::add_general_point(edges, quad->bl.x, quad->bl.y);
  bitonal::add_general_point(edges, quad->br.x, quad->br.y);
  edges->best_group = -1;
  edges->step = 1;
}

// Streak columns of a 1-bit working image: the line candidates confirmed
// against the scan (when it is gray or colour) mark their column and its
// two neighbours. On a white background the dark lines count; on a black
// one the light lines inside dark bands.
int32_t mark_bitonal_streaks(const image_record& bitonal, const image_record& scan, const page_detect_settings& s,
                             uint8_t background, page_edge_state* edges) {
  const size_t columns = static_cast<size_t>(bitonal.width);
  for (int32_t** array : {&edges->streak_columns, &edges->top_streak_columns, &edges->bottom_streak_columns}) {
    std::free(*array);
    *array = static_cast<int32_t*>(std::calloc(columns, sizeof(int32_t)));
    if (*array == nullptr) return -1;
  }
  edges->column_count = bitonal.width;
  constexpr int32_t kCapacity = 100;
  streak_entry entries[kCapacity];
  int32_t count = 0;
  find_streak_candidates(bitonal, 3, s.perc_packed_height_for_streak, kCapacity, entries, &count);
  if (scan.bits_per_pixel >= 8) {
    drop_edge_streaks(scan, bitonal, s.thr_streak_color_edge, s.thr_streak_conf_percent, entries, &count);
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = entries[i].position;
    const bool counts = background > 128 ? entries[i].type != 0 : entries[i].type == 0;
    if (!counts || x <= 1 || x >= bitonal.width - 1) continue;
    for (int32_t k = x - 1; k <= x + 1; ++k) edges->streak_columns[k] = 1;
  }
  std::copy(edges->streak_columns, edges->streak_columns + columns, edges->top_streak_columns);
  std::copy(edges->streak_columns, edges->streak_columns + columns, edges->bottom_streak_columns);
  return 0;
}

// The scanner background before the search, from the threshold settings.
void init_scanner_background(const page_detect_settings& s, const image_record& image, scanner_bkg_info* info) {
  *info = scanner_bkg_info{};
  info->bitdepth = image.bits_per_pixel;
  for (int c = 0; c < 3; ++c) {
    info->min[c] = s.org_dark_bkg_threshold[c];
    info->max[c] = s.org_bright_bkg_threshold[c];
    info->median[c] = static_cast<uint8_t>((info->min[c] + info->max[c]) / 2);
  }
  if (info->max[0] < 128 && info->max[1] < 128 && info->max[2] < 128) info->is_black = 1;
}

// The search on a gray or colour working image (the scan itself, or its
// neighbour-difference image) against the background of its corners.
int32_t search_gray_or_colour(const image_record& work, image_record* scan, const page_detect_settings& s,
                              int32_t is_difference, page_detect_results* results) {
  bkg_channel_stats stats{};
  compute_bkg_stats(work, is_difference, s, &stats);
  if (is_difference == 0) results->scanner_bkg.is_black = gray::white_background(s, stats) ? 0 : 1;
  page_edge_state* edges = &results->edges;
  const size_t columns = static_cast<size_t>(work.width);
  for (int32_t** array : {&edges->streak_columns, &edges->top_streak_columns, &edges->bottom_streak_columns}) {
    std::free(*array);
    *array = static_cast<int32_t*>(std::calloc(columns, sizeof(int32_t)));
    if (*array == nullptr) return -1;
  }
  edges->column_count = work.width;
  const int32_t r = find_streak_columns(work, s.offsets.left, s.offsets.right, s.offsets.top, s.offsets.bottom,
                                        s.num_lines_check_streaks, s.thr_streak_color_edge, s.max_streak_width,
                                        stats, edges->streak_columns, edges->top_streak_columns,
                                        edges->bottom_streak_columns);
  if (r < 0) return r;
  // The stretch of the search reaches the scan only when it is to be
  // deskewed by its edges or cropped; a page for neither comes back as it
  // was, and one straightened by its content alone comes back a rotation of
  // the scan (a tetragon the search took for the page, the block of print
  // on a surround as light as the paper, would otherwise warp it).
  const bool by_edges = s.auto_deskew == 1 && s.auto_deskew_edges != 0;
  const gray::page_picture picture{scan, by_edges || s.auto_crop == 1, edge_diagnostics_enabled()};
  return gray::find_page_sides(work, s, stats, &results->skew, &results->page, &results->edges, &picture);
}

/*---------------------------------------------------------------------*
 *                   The search of one side, in stages                 *
 *---------------------------------------------------------------------*/

// Stage 1: filler is trimmed only for a page that is to be deskewed or
// cropped: a page for which neither was asked keeps its size, and so does
// one the trim would leave smaller than an inch inside the offsets.
void trim_side_filler(image_record* image, page_detect_settings* s) {
  if (image->bits_per_pixel < 8 || s->page_already_deskewed_and_cropped != 0 ||
      (s->auto_deskew != 1 && s->auto_crop != 1)) {
    return;
  }
  const int32_t height = image->height, width = image->width;
  trim_filler(image, s);
  if (image->height <= int64_t{s->offsets.top} + s->offsets.bottom + image->y_dpi) image->height = height;
  if (image->width <= int64_t{s->offsets.left} + s->offsets.right + image->x_dpi) image->width = width;
}

// Stage 2: the results before the search: the whole image as the page, no
// edge lists, the background of the threshold settings.
void reset_side_results(const page_detect_settings& s, const image_record& image, page_detect_results* results,
                        page_quad* quad_copy) {
  free_page_edge_lists(&results->edges);
  init_page_detect_results(image, &results->skew, &results->page);
  results->edges.best_group = -1;
  init_scanner_background(s, image, &results->scanner_bkg);
  *quad_copy = results->page;
  results->skew.valid = s.page_already_deskewed_and_cropped == 1 ? 1 : 0;
}

// Stage 3: the edge search on the image the settings choose: bitonal (the
// scan itself or its binarized copy), the neighbour-difference image, or
// the grey or colour scan against its corners.
int32_t search_side_edges(const page_detect_settings& s, image_record* image, page_detect_results* results) {
  page_edge_state* edges = &results->edges;
  image_record work;
  init_image_record(&work);
  const bool bitonal = image->bits_per_pixel == 1;
  int32_t r = 0;
  if (!bitonal && s.use_image == kBinarizedImage) r = binarize_for_search(*image, s, &work);
  if (r < 0) {
    free_image_record(&work);
    return r;
  }
  const image_record& search = bitonal ? *image : work;
  if (bitonal || s.use_image == kBinarizedImage) {
    const uint8_t background = bitonal_frame_background(search);
    results->scanner_bkg.is_black = background == 0 ? 1 : 0;
    r = mark_bitonal_streaks(search, *image, s, background, edges);
    if (!bitonal) mark_border_band_content(s, *image, &work);
    if (r >= 0) {
      r = bitonal::find_page_sides_bitonal(search, s, background, &results->skew, &results->page, edges,
                                           bitonal ? 0 : bitonal::kBinarizedRimReach);
    }
  } else if (s.use_image == 1) {
    r = neighbour_difference_filter(*image, s.org_dark_bkg_threshold, s.org_bright_bkg_threshold, &work);
    if (r >= 0) r = search_gray_or_colour(work, image, s, 1, results);
  } else {
    r = search_gray_or_colour(*image, image, s, 0, results);
  }
  free_image_record(&work);
  return r;
}

// Stage 4: the verdict on the edge result. A search whose page is smaller
// than an inch, not found or not confident enough falls back to the pass-
// through angle; a side not searched gets the image corners as edges. Then
// the crop confidences of the page.
void settle_edge_result(const page_detect_settings& s, const image_record& image, bool searched,
                        page_detect_results* results, page_quad* quad_copy) {
  page_skew_result* skew = &results->skew;
  page_quad* quad = &results->page;
  page_edge_state* edges = &results->edges;
  if (!searched) add_general_corners(image, edges);
  if (searched) {
    skew->valid = 1;
    *quad_copy = *quad;
    if (skew->rot_height < image.y_dpi || skew->rot_width < image.x_dpi || quad->found == 0 ||
        skew->confidence < s.min_ok_skew_confidence) {
      drop_edge_result(skew, quad);
      quad_from_angle(s.passthrough_angle, image.width, image.height, *edges, nullptr, skew, quad);
    }
  } else {
    skew->confidence = 0;
  }
  compute_crop_confidences(*quad, kAllSides, *edges, nullptr, s.offsets.left, s.offsets.top,
                           image.width - s.offsets.right - 1, image.height - s.offsets.bottom - 1, skew,
                           s.thr_crop_crop);
  skew->page_confidence = skew->confidence;
  skew->page_angle = skew->angle;
}

// Stage 5: the angle from the page content, where the edges gave none or
// are not to be used; *content_usable tells whether it was confident.
int32_t take_content_angle(const page_detect_settings& s, const image_record& image, const page_quad& quad,
                           page_skew_result* skew, bool* content_usable) {
  *content_usable = false;
  if (s.auto_deskew_content != 1 || (s.auto_deskew_edges != 0 && skew->valid != 0)) return 0;
  const int32_t r = estimate_content_skew(image, s.thr_alt_edge, quad, skew);
  if (r < 0) return r;
  if (skew->alt_confidence < s.min_ok_alt_angle_confidence) return 0;
  *content_usable = true;
  if (skew->valid == 0 ||
      (skew->valid == 1 && std::fabs(skew->alt_angle - skew->page_angle) < s.max_alt_to_page_angle_diff)) {
    skew->confidence = skew->alt_confidence;
    skew->angle = skew->alt_angle;
  }
  return 0;
}

// Edge search of one side: fills skew, page and edges.
int32_t detect_side(const page_detect_settings& raw, image_record* image, page_detect_results* results,
                    page_quad* quad_copy, bool is_front, bool two_sided) {
  const int32_t checked = check_detection_image(*image);
  if (checked != 0) return checked;
  page_detect_settings s = pixel_settings(raw, *image);
  trim_side_filler(image, &s);
  reset_side_results(s, *image, results, quad_copy);
  page_skew_result* skew = &results->skew;
  // On a duplex sheet a side the settings distrust takes the other's result.
  const bool distrusted = two_sided && (is_front ? s.trust_front_side == 0 && s.trust_back_side == 1
                                                 : s.trust_back_side == 0 && s.trust_front_side == 1);
  const bool too_small = image->height < s.offsets.top + s.offsets.bottom + image->y_dpi ||
                         image->width < s.offsets.left + s.offsets.right + image->x_dpi;
  const bool searched = s.page_already_deskewed_and_cropped == 0 && !too_small && !distrusted;
  if (searched) {
    const int32_t r = search_side_edges(s, image, results);
    if (r < 0) return r;
  }
  settle_edge_result(s, *image, searched, results, quad_copy);
  bool content_usable = false;
  if (!too_small) {
    const int32_t r = take_content_angle(s, *image, results->page, skew, &content_usable);
    if (r < 0) return r;
  }
  if (skew->valid == 0 && !content_usable && skew->crop_confidence_left < s.min_ok_crop_confidence_left &&
      skew->crop_confidence_right < s.min_ok_crop_confidence_right &&
      skew->crop_confidence_top < s.min_ok_crop_confidence_top &&
      skew->crop_confidence_bottom < s.min_ok_crop_confidence_bottom) {
    apply_band_fallback(*image, s.band_left, s.band_top, skew, &results->page, &results->edges);
  }
  results->width_no_filler = image->width;
  results->height_no_filler = image->height;
  return 0;
}

// The rotation to apply; the corners of use_page follow from it.
void apply_final_rotation(const image_record& image, const page_detect_settings& s, double rotation,
                          page_edge_state* edges, const page_edge_state* other_edges, page_skew_result* skew,
                          page_quad* use_page) {
  skew->angle = rotation;
  quad_from_angle(s.passthrough_angle, image.width, image.height, *edges, other_edges, skew, use_page);
}

// Stages 3 and 4 of one side: final rotation, then the crop fallback.
void finish_rotation(const page_detect_settings& s, const image_record& image, double detected,
                     page_detect_results* results, const page_edge_state* other_edges) {
  const double rotation = (s.auto_deskew == 1 ? detected : 0.0) + s.requested_rotation;
  results->use_page = results->page;
  apply_final_rotation(image, s, rotation, &results->edges, other_edges, &results->skew, &results->use_page);
  apply_crop_confidence_fallback(s, image, &results->skew, &results->edges, other_edges, &results->use_page,
                                 image.height, image.width);
}

// Stage 6 of one side: the scanner background around the page and the page
// colour, from the quadrilateral as the side search left it.
int32_t measure_background(const image_record& image, const page_quad& q, page_detect_results* results) {
  scanner_background_sample sample{};
  int32_t r = measure_scanner_background(image, q, 24, scanner_background_step(image, q), &sample);
  if (r < 0) return r;
  const int64_t w0 = static_cast<int64_t>(q.tr.x - q.tl.x), hp = static_cast<int64_t>(q.bl.y - q.tl.y);
  int32_t step = 1;
  if (w0 - 48 >= 0 && hp - 48 >= 0) {
    step = std::max<int32_t>(1, static_cast<int32_t>(std::sqrt(static_cast<double>((w0 - 48) * (hp - 48) / 2000))));
  }
  // The paper colour estimate knows 1-, 8- and 24-bit pages; a 32-bit page
  // keeps the colour it had rather than failing the whole detection.
  if (image.bits_per_pixel == 1 || image.bits_per_pixel == 8 || image.bits_per_pixel == 24) {
    r = estimate_page_background_color(image, q, 24, step, 32, results->page_color);
    if (r != 0) return r;
  }
  update_scanner_background(image, sample, &results->scanner_bkg);
  // Where no backing lies around the page (the whole scan is the page), the
  // corners a turn opens take the paper's colour rather than the middle of
  // the threshold settings.
  if (sample.count <= kLeastBackgroundSamples) {
    for (int c = 0; c < 3; ++c) results->scanner_bkg.median[c] = results->page_color[c];
  }
  return 0;
}

// Stage 8 of one side.
void finish_corners(const image_record& image, page_detect_results* results) {
  page_skew_result* skew = &results->skew;
  if (skew->angle == 0.0) skew->deskew_type = 0;
  if (skew->angle == 0.0 && skew->shift_x == 0.0 && skew->shift_y == 0.0 && skew->rot_width == image.width &&
      skew->rot_height == image.height) {
    results->processed_page = results->page;
  } else {
    deskewed_page_corners(skew->rot_width, *skew, results->page, &results->processed_page);
  }
}

}  // namespace

int32_t check_detection_image(const image_record& image) {
  if (image.x_dpi <= 0 || image.y_dpi <= 0) return kDetectNoResolution;
  if (image.width <= 0 || image.height <= 0) return kDetectBadSize;
  if (image.rows == nullptr) return kDetectBadSize;
  const int64_t needed = image.bits_per_pixel == 1 ? (int64_t{image.width} + 7) / 8
                                                   : int64_t{image.width} * std::max(1, image.samples_per_pixel);
  if (image.bytes_per_row < needed) return kDetectShortRows;
  return 0;
}

int32_t crop_confidence_from_extent(int32_t supporting, int32_t extent, int32_t step) {
  const int64_t divisor = int64_t{extent} / std::max(step, 1);
  if (divisor < 1) return 0;  // a window of less than one step carries no side
  return static_cast<int32_t>(std::min<int64_t>(100, int64_t{supporting} * 100 / divisor));
}

int32_t run_page_detection(int32_t two_sided, page_detect_settings settings_1, image_record* image_1,
                           page_detect_results* results_1, page_detect_settings settings_2, image_record* image_2,
                           page_detect_results* results_2) {
  const bool both = two_sided == 1 && image_2 != nullptr && results_2 != nullptr;
  page_quad copy_1{}, copy_2{};
  int32_t r = detect_side(settings_1, image_1, results_1, &copy_1, true, both);
  if (r < 0) return r;
  if (both) {
    if ((r = detect_side(settings_2, image_2, results_2, &copy_2, false, true)) < 0) return r;
    const int32_t black_1 = settings_1.use_image != 1 && results_1->scanner_bkg.is_black == 1 ? 1 : 0;
    const int32_t black_2 = settings_2.use_image != 1 && results_2->scanner_bkg.is_black == 1 ? 1 : 0;
    int32_t changes_1 = 0, changes_2 = 0;
    r = reconcile_front_back(settings_1, 1, *image_1, black_1, &results_1->edges, &results_1->skew, &results_1->page,
                             *image_2, black_2, &results_2->edges, &results_2->skew, &results_2->page, &changes_1,
                             &changes_2);
    if (r < 0) return r;
  }
  finish_rotation(settings_1, *image_1, results_1->skew.angle, results_1, both ? &results_2->edges : nullptr);
  if (both) finish_rotation(settings_2, *image_2, results_2->skew.page_angle, results_2, &results_1->edges);
  if ((r = measure_background(*image_1, copy_1, results_1)) != 0) return r;
  if (both && (r = measure_background(*image_2, copy_2, results_2)) != 0) return r;
  finish_corners(*image_1, results_1);
  if (both) finish_corners(*image_2, results_2);
  return 0;
}

namespace CSkwDet {
namespace {

struct Side {
  int32_t image_bag = kFrontImageBag;
  int32_t side_bag = kFrontSideBag;
  int32_t is_front = 1;
  int32_t done = 0;
  bool present = false;
  image_record image{};
  page_detect_settings settings{};
  page_detect_results results{};
};

int32_t read_side(int32_t bag, int32_t which, int32_t front_flag, Side* side) {
  int32_t r = get_current_image_bag(bag, which, &side->image_bag);
  if (r >= 0) r = get_current_side_bag(bag, which, &side->side_bag);
  if (r < 0) return r;
  side->is_front = which == 1 ? front_flag : 1 - front_flag;
  r = get_attribute_int(side->image_bag, kDoneKey, kAttributeValue, &side->done);
  if (r < 0) return r;
  init_image_record(&side->image);
  r = get_image_attribute(side->image_bag, kImageKey, &side->image);
  if (r < 0) return r;
  side->present = r == kAttributeFound && side->image.rows != nullptr;
  return 0;
}

// A side on a light backing is kept whole; one expected on a dark backing
// whose scan shows none too, and the side is told so (ScanBacking.h).
int32_t check_scan_backing(Side* side) {
  int32_t backing = kAnyBacking;
  int32_t r = get_attribute_int(side->image_bag, kScanBackingKey, kAttributeValue, &backing);
  if (r < 0) return r;
  if (backing == kLightBacking) keep_scan_whole(&side->settings);
  if (backing != kDarkBacking || shows_dark_backing(side->image)) return 0;
  keep_scan_whole(&side->settings);
  r = put_attribute_string(side->side_bag, kSideWarningKey, kAttributeValue, kScanBackingWarning);
  return r < 0 ? r : 0;
}

int32_t prepare(int32_t bag, Side* side) {
  int32_t r = load_page_detect_settings(bag, side->image.bits_per_pixel, side->is_front, &side->settings);
  if (r >= 0) r = check_scan_backing(side);
  if (r >= 0) r = load_edge_diagnostics_switch(side->image_bag);
  if (r >= 0) r = load_page_detect_results(side->side_bag, 1, &side->results, side->image);
  return r < 0 ? r : 0;
}

int32_t save(Side* side) {
  int32_t r = save_page_detect_results(side->side_bag, side->results, side->image.x_dpi, side->image.y_dpi);
  if (r >= 0) r = put_attribute_int(side->image_bag, kDoneKey, kAttributeValue, 1);
  return r < 0 ? r : 0;
}

int32_t process(int32_t bag) {
  const edge_diagnostics_scope diagnostics_scope;
  int32_t enabled = 1;
  int32_t r = check_page_detect_rql_enable(bag, &enabled);
  if (r < 0 || enabled == 0) return r < 0 ? r : 0;
  int32_t front = 1;
  if ((r = get_front_current_flag(bag, &front)) < 0) return r;
  Side a, b;
  if ((r = read_side(bag, 1, front, &a)) < 0 || (r = read_side(bag, 0, front, &b)) < 0) return r;
  init_page_edge_lists(&a.results.edges);
  init_page_edge_lists(&b.results.edges);
  auto release = [&]() {
    free_page_edge_lists(&a.results.edges);
    free_page_edge_lists(&b.results.edges);
  };
  const bool both = a.present && b.present && (a.done == 0 || b.done == 0);
  Side* alone = nullptr;
  if (!both) {
    if (a.present && a.done == 0 && !b.present) alone = &a;
    if (!a.present && b.present && b.done == 0) alone = &b;
    if (alone == nullptr) return 0;
  }
  if (alone != nullptr) {
    r = prepare(bag, alone);
    if (r >= 0) r = map_module_error(run_page_detection(0, alone->settings, &alone->image, &alone->results, alone->settings, nullptr, nullptr));
    if (r < 0) {
      release();
      return r;
    }
    r = save(alone);
    release();
    return r;
  }
  r = prepare(bag, &a);
  if (r >= 0) r = prepare(bag, &b);
  if (r < 0) {
    release();
    return r;
  }
  Side& first = a.is_front == 1 ? a : b;
  Side& second = a.is_front == 1 ? b : a;
  r = map_module_error(run_page_detection(1, first.settings, &first.image, &first.results, second.settings,
                                          &second.image, &second.results));
  if (r < 0) {
    release();
    return r;
  }
  r = save(&a);
  if (r >= 0) r = save(&b);
  release();
  return r;
}

}  // namespace

int32_t Rql_ProcessProc(int32_t bag) {
  module_timing_start(bag);
  int32_t r = 0;
  try {
    r = process(bag);
  } catch (...) {
    r = kPpNoMemory;
  }
  module_timing_stop(bag, "CEdgeDet.rql", 0);
  trace_message("Rql_ProcessProc (CSKWDET)");
  trace_value(r);
  return r;
}

}  // namespace CSkwDet
