// Front and back of one duplex sheet show the same paper, the back mirrored
// left to right and shifted by the scanner's offset (dx, dy). After both
// sides were searched, reconcile_front_back makes the two findings agree: a
// side that cannot be trusted takes the other side's result mirrored; of two
// trusted results with clearly different angles the weaker adopts the
// stronger one's angle; and where the two pages disagree about a side, the
// edge points of both images are pooled for that side (merge_mask).
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"
#include "pageprep/page_detect_settings.h"

// Change flags per side.
inline constexpr int32_t kChangedAngle = 1, kChangedRotHeight = 2, kChangedRotWidth = 4, kChangedShiftX = 8,
                         kChangedShiftY = 16;

// settings: the front side's, in stored units. *_black: the side's scanner
// background is dark (and it was not searched on a difference image).
// Returns 0, or -1 when the mirrored point lists cannot be allocated.
int32_t reconcile_front_back(const page_detect_settings& settings, int32_t front_is_reference,
                             const image_record& front_image, int32_t front_black, page_edge_state* front_edges,
                             page_skew_result* front_skew, page_quad* front_quad, const image_record& back_image,
                             int32_t back_black, page_edge_state* back_edges, page_skew_result* back_skew,
                             page_quad* back_quad, int32_t* front_changes, int32_t* back_changes);

// Compares each side of the front page with its mirrored counterpart on the
// back; settings in pixels. Sets *changed to 1 when a side was marked for
// pooling. Nothing happens when the widths differ.
void reconcile_crop_sides(const page_detect_settings& settings, int32_t front_width, page_edge_state* front_edges,
                          page_quad front_quad, page_skew_result* front_skew, int32_t back_width,
                          page_edge_state* back_edges, page_quad back_quad, page_skew_result* back_skew,
                          int32_t* changed);

// Target side lists := the source's mirrored (left and right exchanged),
// each point at (width - (x + dx), y + dy). 0, or -1 without memory.
int32_t mirror_edge_points(int32_t dx, int32_t dy, int32_t width, const page_edge_state& source,
                           page_edge_state* target);

// 4 on the line (within 0.1); 2 above a left-to-right line, else 3.
int32_t point_side_of_horizontal_line(double x1, double y1, double x2, double y2, double px, double py);
// 4 on the line; 1 right of a downward line, else 0.
int32_t point_side_of_vertical_line(double x1, double y1, double x2, double y2, double px, double py);
