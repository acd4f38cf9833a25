// The crop-confidence fallback: once the final rotation is fixed, a side of
// the page found with too little confidence is not trusted and the page is
// cut at a margin line near the image border there instead; with too few
// trusted sides, no side points at all, or automatic cropping off, the page
// becomes a rectangle near the image border. It works by adding border
// points to the general point list and recomputing the corners.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"
#include "pageprep/page_detect_settings.h"

// settings in their stored units (offsets and bands in 1/200 inch).
void apply_crop_confidence_fallback(const page_detect_settings& settings, const image_record& image,
                                    page_skew_result* skew, page_edge_state* edges, const page_edge_state* other_edges,
                                    page_quad* use_page, int32_t height, int32_t width);

// Narrows the left and top bands (pixels) to the leading columns and rows
// whose first-channel pixels all lie within threshold of pixel (0, 0).
void measure_filler_band(const image_record& image, int32_t threshold, int32_t* band_left, int32_t* band_top);

// 1 above, -1 below the line through a and b, 0 on it (within 1e-7).
int32_t side_of_line(const quad_point& p, const quad_point& a, const quad_point& b);
// Clears keep[i] for each corner c[i] on the same side of a-b as the test point.
void drop_corners_outside_side(const quad_point& test, const quad_point corners[4], const quad_point& a,
                               const quad_point& b, int32_t keep[4]);
