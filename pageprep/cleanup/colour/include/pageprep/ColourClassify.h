// Judgements about one cluster colour for the colour detection.
//
// classify_cluster_color sorts a colour into bright, dark, grey or coloured:
// bright and dark by fixed level limits, grey when the channel spread stays
// under a tolerance that shrinks with luminance, and otherwise by its chroma
// (distance from the grey axis) against a tolerance that grows for dark
// colours. cluster_off_plane_excess serves pages on coloured paper: a colour
// that is a mix of the paper with black print or white lies in the triangle
// black point - white point - background in colour space and is no colour
// content; the distance from that triangle (weighted less on the
// background's side of the black-white axis) decides.
#pragma once

#include <cstdint>

#include "pageprep/ColourClusters.h"

struct color_vector {
  double x, y, z;
  double length;  // set by set_vector_length
};

// The classification's tolerances: T, the dark threshold D and the
// brightness tolerance b of the colour-detection settings.
struct color_tolerances {
  int32_t channel_diff;
  int32_t dark;
  int32_t brightness;
};

enum : int32_t { kClassBright = 0, kClassDark = 1, kClassGrey = 2, kClassColour = 3 };

int32_t classify_cluster_color(color_cluster_stats* cluster, color_tolerances t, int32_t* confidence);

double dot3(const color_vector& v, const color_vector& w);
void set_vector_length(color_vector* v);
double vector_length3(double x, double y, double z);
void split_vector_along_axis(const color_vector& v, const color_vector& axis, color_vector* perpendicular,
                             double* along);
double point_segment_distance(double x0, double y0, double x1, double y1, double px, double py);
double triangle_distance(double a, double b, double c, double px, double py);

// The plane of background A, black point K and white point W.
struct color_plane {
  color_vector u, w, n, perpendicular;
  double w_length, along, perpendicular_length;
};
// 0, or -1 when the three colours lie on one line.
int32_t build_color_plane(color_cluster_stats background, color_cluster_stats black, color_cluster_stats white,
                          color_plane* plane);
// 1 (and the cluster's excess written) when the colour lies beyond the
// tolerance from the triangle, else 0.
int32_t cluster_off_plane_excess(color_tolerances t, color_cluster_stats black, color_cluster_stats* cluster,
                                 const color_plane& plane);
