// Index tabs, tape or a torn flap stick out of a page side as a short, thin
// protrusion whose few edge points lie outside the side's line and would
// widen the deskewed box and so the crop. remove_small_tabs peels thin outer
// layers (t pixels thick) of edge points off each side as long as each
// layer holds under 3 % of the side's expected points and lies beyond the
// extent of the two neighbouring sides, and hides them reversibly (tag
// -100 - tag by the left/right pass, -200 - tag by the top/bottom pass).
// When peeling did not reach a denser layer than the first, the side's
// points come back.
#pragma once

#include <cstdint>

#include "pageprep/BitonalSideSearch.h"
#include "pageprep/page_detect_results.h"

// window: the side search's offsets window; only skew.angle is read.
void remove_small_tabs(const page_quad& quad, const rect_fit& rect, page_edge_state* edges, int32_t left,
                       int32_t top, int32_t right, int32_t bottom, const page_skew_result& skew, double t);
