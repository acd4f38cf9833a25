// The page's four sides on a gray (8-bit) or colour (24/32-bit) working
// image against the scanner background modelled from the image corners.
//
// Row and column tracers walk inwards from the offset margins and report the
// first position whose 3 x 7 window does not look like the background
// (is_background_pixel), refined to the outermost pixel of that run. That
// window answers before it is centred on the page (two columns early across
// a side, one row early along the top and bottom), so each edge found is
// then moved inwards, by at most the window's half-size, onto the first
// pixel whose own levels lie outside the background's range
// (off_background_pixel); without such a pixel within that reach the
// window's edge is kept. The tracers handle a page that touches the image
// side, skip streak columns, stop half an inch short of the opposite side
// and, from the second pass on, keep to the region of the rectangle found
// before. In the confirmed mode (the
// default, single_bkg_check 0) an edge needs the pixel 16 further inside to
// be page as well, so a thin line on the background is no edge. The row
// tracer marks what it found to be background in the known-background map,
// which later tests read (from the window's edge, before the move). What a
// row tracer marks always runs from an image side inwards (from the left
// side to before the left edge, from after the right edge to the right
// side), so the search keeps the map as two bounds a row
// (known_background) rather than a byte a pixel.
//
// find_page_sides runs coarse-to-fine passes over rows and columns, collects
// the edge points and fits the four sides with one slope (the rectangle fit
// of the bitonal search), checks the model (no empty side, |slope| <= 1, at
// least two inches each way, page content inside), then drops the points
// beyond it (and small tabs, when asked) and computes the deskewed box and
// the corners; with Remove_Shadows it moves shadowed sides in to the paper
// and places the sides again at the angle found. The choice of the
// rectangle and that finish are the bitonal search's own
// (SideSearchStages.h).
//
// Choices of this implementation:
// - A model that fails the content test at a coarse pass starts one further
//   pass at the base step from the region of the model with each side moved
//   an inch inwards; that pass's result is used.
// - The corner-mask points stay as the settings hold them (the four reserved
//   words; nothing fills them by default, so no mask applies).
// - Each pass that gets through its preliminary per-side line fits
//   stretches the page and its side points from the tetragon of those
//   lines onto the regularised quadrilateral (TetragonStretch.h) before the
//   joint fit; with a diagnostics switch (EdgeDiagnostics.h) it draws what
//   it found. A page for which neither deskew nor crop is asked is
//   stretched in a private copy and comes back unchanged.
// - With "remove_mid_top_bottom_edges" a top or bottom edge is kept only
//   when a straight left or right side point lies within a quarter inch
//   beside and below (above) it; edges near the four corner-mask points
//   (the reserved words of the settings, x in the low and y in the high
//   16 bits) are dropped when corner_mask_rad is positive.
//
// Cost: a pass traces every step-th row and column; a tracer probes every
// fourth pixel (every second row along a column) with the 3 x 7 window test
// until it meets the page, so a pass costs about (H / step) x (side
// margin / 4) window tests across the rows and as much again down the
// columns, and a pass that gets through its line fits stretches the page
// once (one pass over W x H pixels, TetragonStretch.h). The passes halve the
// step from the first to the base step, plus at most one further pass.
// Memory: the known-background map (two bounds a row, 8 x H bytes), four
// edge arrays and four side lists of one entry per row or column, and the
// private copy of the page when the scan is not stretched in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pageprep/BackgroundStats.h"
#include "pageprep/BitonalSideSearch.h"
#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"
#include "pageprep/page_detect_settings.h"

namespace gray {

// The known-background map of a search as two bounds a row: a pixel is
// known background when it lies left of the row's left bound or at or
// right of its right bound. The row tracers' marks run from an image side
// inwards, so these bounds hold exactly what a byte a pixel would, in 8
// bytes a row instead of the page's width.
class known_background {
 public:
  // An empty map for a width x height image; false without memory.
  bool reset(int32_t width, int32_t height);
  // Marks [0, end) of row y, and [start, width) of row y (both clipped to
  // the row).
  void mark_left(int32_t y, int32_t end);
  void mark_right(int32_t y, int32_t start);
  bool known(int32_t x, int32_t y) const {
    const size_t row = static_cast<size_t>(y);
    return x < left_end_[row] || x >= right_start_[row];
  }

 private:
  int32_t width_ = 0;
  std::vector<int32_t> left_end_, right_start_;
};

// The per-call state the tracers share: the model, the chosen limits and
// the known-background map, held as a picture (row pointers, width x height
// bytes, 255 where known: for a caller that wants to look at the map), as
// two bounds a row (the search's own), both or neither.
struct tracer_context {
  const image_record* image;
  const bkg_channel_stats* stats;
  const page_detect_settings* settings;  // offsets and bands in pixels
  const int32_t* streak_columns;         // may be null
  uint8_t** known_map;                   // may be null
  known_background* known_sides;         // may be null
  uint8_t bright_limit;
  int32_t error_limit;
  bool confirmed;
};

// Background colour and error limit chosen from the threshold group.
bool white_background(const page_detect_settings& s, const bkg_channel_stats& stats);
tracer_context make_tracer_context(const image_record& image, const bkg_channel_stats& stats,
                                   const page_detect_settings& s, const int32_t* streak_columns,
                                   uint8_t** known_map, known_background* known_sides = nullptr);

// The rows a column tracer keeps to: the first and last row it may test,
// and the rows the top and the bottom walk start from.
struct column_rows {
  int32_t first, last, top_start, bottom_start;
};

void trace_row_edges(const tracer_context& t, const rect_fit& prev_fit, const page_quad& region, int32_t y,
                     int32_t* left_edge, int32_t* right_edge);
void trace_column_edges(const tracer_context& t, const rect_fit& prev_fit, const page_quad& region,
                        const column_rows& rows, int32_t x, int32_t* top_edge, int32_t* bottom_edge);

// The sampling steps of the passes: the base step (the background's step,
// or the finer of both when the content angle is wanted without preserved
// corners, reduced for small pages, at least 1) and the first pass step.
struct search_steps {
  int32_t base = 1;
  int32_t first = 1;
  bool fine = false;
  int32_t preserve_corners = 0;
};
search_steps choose_search_steps(const page_detect_settings& s, bool white, int32_t width, int32_t height);

// The checks of a fitted model: no empty side, |slope| <= 1, at least two
// inches each way; and whether more than 55 % of the 19 x 19 interior grid
// over the model's corners (quad's LMS corners) shows content.
bool model_fits_page(const rect_fit& model, const image_record& image);
// A pixel with a channel more than kOffBackgroundMargin below the lowest or
// above the highest level the corner model allows: page or content, not
// backing. (x, y) must lie inside the image.
constexpr int32_t kOffBackgroundMargin = 8;
bool off_background_pixel(const image_record& image, int32_t x, int32_t y, const bkg_channel_stats& stats);
bool content_inside(const image_record& image, const page_quad& quad, const bkg_channel_stats& stats);
// Adds the page corners to the general point list (tag 2); a corner outside
// the image is replaced by the two points where its sides cross the border.
void preserve_page_corners(const page_quad& quad, int32_t width, int32_t height, page_edge_state* edges);

// The page the search may stretch: input is the scan (the working image
// itself, or the scan its difference image came from). With
// stretch_in_place the stretch of a pass writes the scan's pixels (the
// deskew then works on the stretched page); without it the stretch goes to
// a private copy and the scan comes back unchanged. diagnostics writes the
// edge diagnostics pictures (EdgeDiagnostics.h).
struct page_picture {
  image_record* input = nullptr;
  bool stretch_in_place = false;
  bool diagnostics = false;
};

// The whole search; 0 (also when no page is found), -1 without memory, or
// the negative result of a stage (-10 for a tetragon whose diagonals are
// parallel). picture may be null: the stretch then goes to a private copy.
int32_t find_page_sides(const image_record& working, const page_detect_settings& settings,
                        const bkg_channel_stats& stats, page_skew_result* skew, page_quad* quad,
                        page_edge_state* edges, const page_picture* picture = nullptr);

}  // namespace gray
