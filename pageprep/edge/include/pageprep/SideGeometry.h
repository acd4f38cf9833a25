// What the later detection stages do with a known page angle: rate each side
// of the page by the traced edge points that lie on it (crop confidences),
// place the four sides at a given angle from the densest band of points, and
// recompute the rotated size, shift and corners once an angle has been set.
#pragma once

#include <cstdint>

#include "pageprep/page_detect_results.h"

// Side bits of side masks and merge masks.
inline constexpr int32_t kSideLeft = 1, kSideRight = 2, kSideTop = 4, kSideBottom = 8, kAllSides = 15;

// Per-side crop confidences of the sides selected by side_mask, then their
// minimum. With a found page (skew->valid 1) a side rates the share of its
// traced points within distance_limit of the side; without one, the number
// of its points against the window extent. Points of the other side of the
// sheet count as well where edges->merge_mask says so (mirrored into this
// side's frame); the larger rating wins. A window of less than one step
// rates 0.
void compute_crop_confidences(const page_quad& quad, int32_t side_mask, const page_edge_state& edges,
                              const page_edge_state* other_edges, int32_t left, int32_t top, int32_t right,
                              int32_t bottom, page_skew_result* skew, double distance_limit);
void min_crop_confidence(page_skew_result* skew);

// Projection x a + y b of the points whose tag is not 3, 2 or -1: their
// number, mean, minimum and maximum with the index of each (first wins).
void project_side_points(int32_t count, const fit_point* points, double a, double b, int32_t* counted, double* mean,
                         double* minimum, int32_t* min_index, double* maximum, int32_t* max_index);
// The band of width tube_width across the projection that holds most
// points: its point count and offset (minus its centre). Points in the band
// get `tag`, the other projected points tag + 1. 0, or -1 without memory.
int32_t find_side_band(double tube_width, int32_t tag, int32_t count, fit_point* points, double a, double b,
                       int32_t* band_count, double* band_offset);
// The four sides at `angle` (degrees) from the densest bands, the points
// beyond them dropped; quad gets the least-squares corners and the found
// flag (found when the bands hold min_support points together).
void fit_sides_at_angle(double tube_width, int32_t min_support, int32_t min_neighbours, double outside_margin,
                        double passthrough_angle, int32_t width, int32_t height, double angle,
                        page_skew_result* skew, page_edge_state* edges, page_quad* quad);
// Rotated size, shift and corners for skew->angle from the live points (and
// the merged points of the other side); for the two-shear deskew the box is
// measured along the sheared frame.
void quad_from_angle(double passthrough_angle, int32_t width, int32_t height, const page_edge_state& edges,
                     const page_edge_state* other_edges, page_skew_result* skew, page_quad* quad);
