// The page-detection result record of one side of a sheet and the three
// exported functions that store it in, and read it back from, the attribute
// store, and that ask whether page detection is switched on.
//
// Page detection leaves its findings for a side in a page_detect_results
// record: the page found, the page to use for deskew and crop and the page
// mapped into the processed image, the skew angle with its alternatives and
// confidences, the scanner background, the page colour and the edge points
// of the four sides. save_page_detect_results writes it as attributes of the
// side bag (1 front, 2 back) together with the attribute set a scanner with
// its own deskew and crop would leave; load_page_detect_results reads it back
// for the deskew, crop, conversion and cleanup modules, with the defaults of
// a page that fills the whole image wherever nothing was stored.
//
// Layout. page_quad (136 bytes), scanner_bkg_info (24) and page_skew_result
// (104) hold no pointers and keep their sizes. page_edge_state and
// page_detect_results carry pointers and are native records: on this 64-bit
// platform the edge state is 1088 bytes (992 bytes of working fields, four
// side lists of a count and an 8-byte pointer, a column count and three
// column-array pointers) and the whole record 1640 bytes:
//   offset    0  reserved, width_no_filler, height_no_filler
//            12  scanner_bkg
//            36  page_color (blue, green, red, pad)
//            40  edges
//          1128  skew
//          1232  page
//          1368  use_page
//          1504  processed_page
// The layout is checked below; only the field order and the fixed-size
// sub-records are part of the contract, never the raw bytes (the store keeps
// the fields one by one).
//
// Results: 0 success, a negative store result, -9 for a stored record that
// cannot describe the page (see load_page_detect_results), or -1 (as the
// module result code for lack of memory) when an edge-point array cannot be
// allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"
#include "tarn/platform/Export.h"

extern "C" {

// Statistics of the scanner background around the page; bytes blue, green,
// red.
struct scanner_bkg_info {
  int32_t bitdepth;
  int32_t num;
  uint8_t min[3];
  uint8_t median[3];
  uint8_t max[3];
  uint8_t pad[3];
  int32_t is_black;  // 1 when the scanner background is dark
};

// Angles in degrees, confidences 0..100.
struct page_skew_result {
  int32_t valid;  // 1 when page_angle comes from detected page edges
  int32_t pad0;
  double page_angle;
  double alt_angle;  // from the page content
  double angle;      // the rotation to apply
  double shift_x;
  double shift_y;
  int32_t rot_width;  // size of the processed image
  int32_t rot_height;
  int32_t confidence;
  int32_t page_confidence;
  int32_t alt_confidence;
  int32_t crop_confidence;
  int32_t crop_confidence_left;
  int32_t crop_confidence_right;
  int32_t crop_confidence_top;
  int32_t crop_confidence_bottom;
  int32_t support;
  int32_t max_index;    // group of the best rectangle fit, -1 when none
  int32_t deskew_type;  // 0 cut, 1 two-pass shear, 2 rotation
  int32_t pad1;
};

inline constexpr int32_t kGeneralPointCapacity = 40;

// One side list of edge points: a count and a heap array of that many.
struct edge_point_list {
  int32_t count;
  fit_point* points;
};

// The working state of the edge search of one side.
struct page_edge_state {
  int32_t step;  // sampling step of the side search
  int32_t merge_mask;
  int32_t merge_dx;
  int32_t merge_dy;
  int32_t merge_width;
  int32_t best_group;  // 11..19, -1 when no rectangle was found
  int32_t general_count;
  int32_t pad;
  fit_point general_points[kGeneralPointCapacity];
  edge_point_list left;
  edge_point_list right;
  edge_point_list top;
  edge_point_list bottom;
  int32_t column_count;
  int32_t* top_streak_columns;
  int32_t* bottom_streak_columns;
  int32_t* streak_columns;
};

struct page_detect_results {
  int32_t reserved;
  int32_t width_no_filler;
  int32_t height_no_filler;
  scanner_bkg_info scanner_bkg;
  uint8_t page_color[4];  // blue, green, red, pad
  page_edge_state edges;
  page_skew_result skew;
  page_quad page;            // the page found
  page_quad use_page;        // the corners deskew and crop use
  page_quad processed_page;  // the page in the processed image
};

}  // extern "C"

static_assert(sizeof(fit_point) == 24, "edge points are stored as 24-byte entries");
static_assert(sizeof(page_quad) == 136, "page_quad keeps its size");
static_assert(sizeof(scanner_bkg_info) == 24, "scanner_bkg_info keeps its size");
static_assert(sizeof(page_skew_result) == 104, "page_skew_result keeps its size");
static_assert(offsetof(page_edge_state, left) == 992, "the side lists follow the working fields");
static_assert(offsetof(page_detect_results, edges) == 40, "page_detect_results layout");
static_assert(offsetof(page_detect_results, skew) == 40 + sizeof(page_edge_state), "page_detect_results layout");
static_assert(offsetof(page_detect_results, processed_page) ==
                  offsetof(page_detect_results, skew) + 104 + 2 * 136,
              "page_detect_results layout");

// 1 in *enabled unless the current side's image bag holds
// "CSkwDet.PageDetection.Bool" with another value.
TARN_C_EXPORT int32_t check_page_detect_rql_enable(int32_t bag, int32_t* enabled);
// Writes the record as attributes of the side bag; x and y dpi are the
// image's, for the scanner-style attributes in 1/1200 inch.
TARN_C_EXPORT int32_t save_page_detect_results(int32_t bag, page_detect_results results, int32_t x_dpi,
                                               int32_t y_dpi);
// Fills *results from the side bag; the edge-point arrays only when
// read_edges is 1 (they are then the caller's, freed with
// free_page_edge_lists). A stored count is trusted only as far as its stored
// block reaches. The one reader of the stored record, so that every stage
// can trust what it is given: a record whose skew or whose found page or
// page to use cannot describe the image (an angle, shift or corner that is
// not finite, an angle beyond one turn, a shift, corner or rotated side
// reaching more than 2^20 pixels outside the image) is refused with -9, *results then holding the defaults of a side on
// which nothing was detected; the corners of the processed page, which
// only bound later work, are held within that reach (a processed page with
// a corner that is no number becomes the whole-image quad).
TARN_C_EXPORT int32_t load_page_detect_results(int32_t bag, int32_t read_edges, page_detect_results* results,
                                               image_record image);
