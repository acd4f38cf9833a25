// The skew of a page from its content, for pages whose edges give no usable
// angle or when edge-based deskew is off: the lower edges of dark strokes
// (text baselines, rules) line up along the skew angle, and their right
// edges along the perpendicular. Transitions are collected on a grid of 4 x 4
// cells inside the page quadrilateral (moved inwards by about a third of an
// inch), then the angle whose projection of them is sharpest is searched in
// 0.1-degree steps within 20 degrees of the quadrilateral's own angle (and
// within 44 degrees of it at most): 0.5-degree steps first, single steps
// only between the two best coarse candidates, and a parabola through the
// best score and its neighbours for the sub-step.
//
// The neighbours of the best candidate at the ends of the range are
// computed without being stored, and a flat parabola keeps the best
// candidate itself, so the angle is always a number.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"

// Writes alt_angle and alt_confidence of *skew (alt_angle = angle and
// confidence 0 when too few transitions are found). 0, or -1 without memory
// (alt_angle then stays equal to angle, confidence 0).
int32_t estimate_content_skew(const image_record& image, int32_t thr_alt_edge, const page_quad& quad,
                              page_skew_result* skew);

// Event lists of one estimate: per list its entries (capacity entries
// each) and count.
struct content_event_lists {
  int32_t list_count = 0;
  int32_t capacity = 0;
  std::vector<int32_t> entries;  // list_count x capacity
  std::vector<int32_t> counts;
  void add(int32_t list, int32_t value) {
    if (list < 0 || list >= list_count || counts[list] >= capacity) return;
    entries[static_cast<size_t>(list) * capacity + counts[list]++] = value;
  }
};

// The events of one band in scan order: of each kind the first and the last
// are left out (the page's own edges), every other vertical event at
// half-column c appends the band to list c, every other horizontal event
// appends its position to the band's list.
void record_band_events(int32_t band, const std::vector<int32_t>& vertical, const std::vector<int32_t>& horizontal,
                        content_event_lists* v, content_event_lists* h);

// Sum of squared bins of the projection of the lists sheared by slope (0
// when |slope| >= 1).
int64_t projection_score(double slope, const content_event_lists& lists, std::vector<int64_t>* scratch);
// The angle search over both event kinds from the quadrilateral's angle a0.
void search_content_angle(double a0, const content_event_lists& vertical, const content_event_lists& horizontal,
                          double* angle, int32_t* confidence);
