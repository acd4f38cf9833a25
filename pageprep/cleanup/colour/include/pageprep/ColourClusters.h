// Colour sampling and clustering shared by the colour detection and the
// background bleach.
//
// A page's colours fall into a coarse histogram of 32 steps a channel
// (32768 cells, cell = (c2 >> 3) x 1024 + (c1 >> 3) x 32 + (c0 >> 3)).
// cluster_color_peaks turns the histogram into clusters by peak seeking: the
// most populated free cell (taken from one sort of the populated cells)
// starts a cluster that claims every free cell of a
// cube of half-width r around it plus the free cells just outside that lie
// downhill of a claimed cell; the next free peak starts the next cluster.
// The cubes are padded by 17 cells on every side (66^3 entries, two cubes
// for one call), so no step needs a bounds test.
//
// The analysis samples a half-size copy of the page that keeps the darkest
// pixel of every 2 x 2 block (dark detail survives) and leaves out the
// bright side of strong edges, where scanner colour fringes sit.
// reduce_mark_and_count does the reduction, the edge marks and the
// histogram in one pass down the rows, each row while it is still in the
// cache; a vector scan skips the stretches of a row without an edge, so
// the per-pixel edge test runs only where an edge may be.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

struct color_cluster_stats {
  double level2;
  double level1;
  double level0;
  double luminance;  // (2 level2 + 7 level1 + level0) / 10
  double spread;     // largest difference of two levels
  double excess;     // colour excess, set by the classification
  int32_t count;
};

inline constexpr int32_t kColorCells = 32768;

inline int32_t color_cell(const uint8_t* pixel) {
  return (pixel[2] >> 3) * 1024 + (pixel[1] >> 3) * 32 + (pixel[0] >> 3);
}
// c0 + 7 c1 + 2 c2: the order in which pixels compare by brightness.
inline int32_t pixel_brightness(const uint8_t* pixel) { return pixel[0] + 7 * pixel[1] + 2 * pixel[2]; }

double color_channel_spread(color_cluster_stats cluster);
int32_t color_channel_max(color_cluster_stats cluster);
// Sets luminance and spread from the three levels.
void set_cluster_luminance(color_cluster_stats* cluster);

// Darkest pixel of each 2 x 2 block into the 3-sample destination, inside
// the extents (left[y] <= x < right[y] of the destination's rows).
void reduce_half_darkest(image_record source, const int32_t* left, const int32_t* right,
                         image_record* destination);
// Mask byte 1 on the brighter pixel of every pair with a channel step of
// at least edge_strength; the image border is cleared afterwards.
void mark_edge_bright_pixels(image_record image, const int32_t* left, const int32_t* right,
                             int32_t edge_strength, uint8_t* mask);

// The three above in one pass, with the histogram of the unmasked pixels
// of the extents added to `histogram`; the result is that of calling
// reduce_half_darkest, mark_edge_bright_pixels on a cleared mask and
// counting in turn. The mask is written whole, so it need not be cleared.
// Answers the number of pixels counted.
int64_t reduce_mark_and_count(image_record source, const int32_t* left, const int32_t* right, int32_t edge_strength,
                              image_record* half, uint8_t* mask, int32_t* histogram);

// How the peak pass treats cells around a peak. kDetection: every cell of
// the cube that is free gets the label and, once labelled, spreads it to its
// free downhill neighbours. kBleach: only cells still free when reached get
// the label and spread it (the peak itself and cells claimed earlier in the
// pass do not spread), and the free mark is a value that is no label.
enum class peak_rule { kDetection, kBleach };

// Labels first .. limit - 1; cells without cluster get limit. 0 or -1
// when the cubes cannot be allocated (nothing written then).
int32_t cluster_color_peaks(const int32_t* histogram, int32_t* cell_labels, int32_t first_label,
                            int32_t limit, int32_t radius, int32_t* label_count,
                            peak_rule rule = peak_rule::kDetection);

// Histogram of the unmasked pixels of the extents, clustering and the
// cluster table (limit + 1 records). *largest is the most populated label
// (0 when none). The histogram must be zeroed by the caller.
int32_t build_color_clusters(image_record image, int32_t cluster_distance, int32_t limit, int32_t first_label,
                             const int32_t* left, const int32_t* right, const uint8_t* mask,
                             int64_t* sampled, int32_t* largest, color_cluster_stats* clusters,
                             int32_t* histogram, int32_t* cell_labels, int32_t* label_count);
// The clustering and the cluster table of a histogram counted already.
int32_t cluster_color_histogram(const int32_t* histogram, int32_t cluster_distance, int32_t limit,
                                int32_t first_label, int32_t* largest, color_cluster_stats* clusters,
                                int32_t* cell_labels, int32_t* label_count);
