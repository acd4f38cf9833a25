// The stages the gray and the bitonal side search share: the sampling step
// by the page's size, the one owner of the edge arrays and the side
// lists, the choice of the page rectangle among the point groups, and the
// finish (the angle and confidence of the chosen rectangle or the results
// of no page, then the points beyond it, isolated points and small tabs
// dropped, and the deskewed box with its corners).
//
// Cost: prepare_side_search allocates four int32 arrays and four point lists
// of one entry per row or column, O(width + height) memory;
// choose_page_rect fits the nine point groups, O(points) each;
// finish_side_search is O(points) apart from the neighbour count of
// remove_isolated_edge_points, O(points x window).
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/BitonalSideSearch.h"
#include "pageprep/page_detect_results.h"
#include "pageprep/page_detect_settings.h"

namespace side_search {

// A background's sampling step for a page of width x height: a quarter of it
// below medium_page_perimeter, half below large_page_perimeter, held to 1 ..
// the shorter side.
int32_t page_size_step(const page_detect_settings& settings, int32_t step, int32_t width, int32_t height);

// The edge of each traced row (left, right: one entry per image row) and
// column (top, bottom: one per image column); -1 not yet traced, -2 no
// edge.
struct edge_arrays {
  std::vector<int32_t> left, right, top, bottom;
  void reset();  // every entry back to -1
};

// Sizes the edge arrays for a width x height image and gives each side list
// of the edge state room for one point per row (left, right) or column (top,
// bottom), dropping the points it held. The lists are the edge state's (it
// frees them with std::free). 0, or -1 without memory: the edge state is
// then left as it was.
int32_t prepare_side_search(int32_t width, int32_t height, edge_arrays* arrays, page_edge_state* edges);

// The rectangle with the most support among the point groups whose fit is
// confident (above page_rect_conf); found is false when none is.
struct page_rect_choice {
  bool found = false;
  int32_t group = -1;  // 11 .. 19, -1 none
  rect_fit rect{};
};
page_rect_choice choose_page_rect(const page_detect_settings& settings, page_edge_state* edges);

// What the finish needs of the search it closes: the image size, the
// sampling step of the lists, the neighbours an edge point needs to stay, and
// the factor that turns the rectangle's slope into degrees (each search has
// always used its own; see NumericConstants.h).
struct side_search_frame {
  int32_t width = 0;
  int32_t height = 0;
  int32_t step = 1;
  int32_t min_neighbours = 0;
  double degrees_per_radian = 0.0;
};

// A choice with at least min_num_lms_edges support becomes the page: its
// group, angle, support and confidence go into skew and edges and its
// corners into quad (found 1); otherwise no page (found 0, angle 0) and the
// whole image stands as the rectangle for the clean-up that follows.
void finish_side_search(const page_detect_settings& settings, const side_search_frame& frame,
                        const page_rect_choice& choice, page_skew_result* skew, page_quad* quad,
                        page_edge_state* edges);

}  // namespace side_search
