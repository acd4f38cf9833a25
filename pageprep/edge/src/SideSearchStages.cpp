// The stages both side searches share; see SideSearchStages.h.
#include "pageprep/SideSearchStages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "pageprep/SmallTabs.h"

namespace side_search {
namespace {

// Shares the work around a page-side search: it scales the sampling step, sizes the edge buffers,
// picks a rectangle from the filled edge state and turns that choice into skew, quad and cleaned
// edge points. prepare_side_search comes before the points are collected and choose_page_rect
// after, since the fits read them. finish_side_search then takes the chosen rectangle and rewrites
// the same page_edge_state in place, so its steps depend on their order.
constexpr int32_t kFirstGroup = 11, kLastGroup = 19;

}  // namespace

int32_t page_size_step(const page_detect_settings& s, int32_t step, int32_t width, int32_t height) {
  const int64_t perimeter = int64_t{width} + height;
  if (perimeter < s.medium_page_perimeter) {
    step /= 4;
  } else if (perimeter < s.large_page_perimeter) {
    step /= 2;
  }
  // A step of 3 on a small page divides to 0 and is raised to 1 here. The inner max keeps the
  // upper bound at 1 or more for an empty page, because std::clamp is undefined when its bounds
  // cross.
  return std::clamp(step, 1, std::max(1, std::min(width, height)));
}

void edge_arrays::reset() {
  for (std::vector<int32_t>* a : {&left, &right, &top, &bottom}) std::fill(a->begin(), a->end(), -1);
}

int32_t prepare_side_search(int32_t width, int32_t height, edge_arrays* arrays, page_edge_state* edges) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  try {
    arrays->left.resize(h);
    arrays->right.resize(h);
    arrays->top.resize(w);
    arrays->bottom.resize(w);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const size_t sizes[4] = {h, h, w, w};
  fit_point* lists[4] = {};
  // All four new lists exist before an old one is freed, so a failed allocation returns -1 with
  // the points in edges untouched.
  for (int k = 0; k < 4; ++k) lists[k] = static_cast<fit_point*>(std::malloc(sizeof(fit_point) * sizes[k]));
  if (!lists[0] || !lists[1] || !lists[2] || !lists[3]) {
    for (fit_point* l : lists) std::free(l);
    return -1;
  }
  edge_point_list* sides[4] = {&edges->left, &edges->right, &edges->top, &edges->bottom};
  for (int k = 0; k < 4; ++k) {
    std::free(sides[k]->points);
    sides[k]->points = lists[k];
    sides[k]->count = 0;
  }
  return 0;
}

page_rect_choice choose_page_rect(const page_detect_settings& s, page_edge_state* edges) {
  page_rect_choice choice;
  choice.rect.support = -1;  // below any fit's support
  for (int32_t k = kFirstGroup; k <= kLastGroup; ++k) {
    rect_fit candidate{};
    const int32_t p = bitonal::fit_page_rect(s.min_page_rect_support, k, edges, &candidate);
    if (p > s.page_rect_conf) {
      choice.found = true;
      // The strict comparison keeps the lowest group on a tie: if groups 12 and 15 both pass with
      // support 40, 12 stays.
      if (candidate.support > choice.rect.support) choice.rect = candidate, choice.group = k;
    }
  }
  return choice;
}

void finish_side_search(const page_detect_settings& s, const side_search_frame& frame, const page_rect_choice& choice,
                        page_skew_result* skew, page_quad* quad, page_edge_state* edges) {
  const int32_t W = frame.width, H = frame.height;
  quad->found = 0;
  skew->angle = skew->shift_x = skew->shift_y = 0.0;
  skew->rot_width = W;
  skew->rot_height = H;
  rect_fit best = choice.rect;
  if (choice.found && best.support >= s.min_num_lms_edges) {
    quad->found = 1;
    edges->best_group = skew->max_index = choice.group;
    skew->angle = std::atan(best.slope) * frame.degrees_per_radian;
    skew->support = best.support;
    bitonal::relabel_points_near_rect(edges, best);
    // The confidence call takes best by pointer, so the corners are computed after it, from
    // whatever it leaves there.
    skew->confidence = bitonal::rect_fit_confidence(*edges, frame.step, &best);
    bitonal::rect_fit_corners(best, quad);
  } else {
    edges->best_group = skew->max_index = -1;
    skew->support = 0;
    skew->confidence = 0;
    best = rect_fit{};
    // Without an accepted fit, the steps below work against a rectangle that reaches the image's
    // right and bottom ends.
    best.right = W;
    best.bottom = H;
  }
  // The side lists were sampled at the search's step: the small-tab removal
  // counts a side's expected points by it (with a step of 1 every layer
  // would look thin and no tab would ever go).
  edges->step = frame.step;
  bitonal::mark_points_beyond_rect(edges, best);
  bitonal::remove_isolated_edge_points(frame.min_neighbours, W, H, edges, frame.step);
  bitonal::drop_outside_points_on_streaks(edges, best, s.lms_outside_margin);
  if (s.Remove_Small_Tabs == 1) {
    remove_small_tabs(*quad, best, edges, s.offsets.left, s.offsets.top, W - s.offsets.right - 1,
                      H - s.offsets.bottom - 1, *skew, static_cast<double>(s.thr_crop_crop / 3));
  }
  bitonal::deskewed_bounds_and_corners(s.passthrough_angle, W, H, *edges, nullptr, skew, quad);
  edges->step = frame.step;
}

}  // namespace side_search
