// Picture-region detection: finds the photographs and other many-toned
// areas of a grey or colour page and hands back a picture mask, a 1-bit
// image of the page's size that is black over the pictures and white
// elsewhere (`detect_picture_regions`, declared in MixedPageStages.h).
//
// How: the page's colours are clustered on a 32^3 colour histogram
// (ColorClustering.h); the page is cut into blocks of B = min(x dpi,
// y dpi) / 15 pixels, each described by its mean colour, its commonest
// clusters and whether it is mostly not the page's main colour, and the
// clusters that fill whole block rows or columns are the background
// colours (BlockColors.h); candidate blocks are grouped into regions,
// cleaned, reshaped and classified on the block grid (RegionGrid.h,
// RegionEdges.h); the picture regions' blocks are painted black and the
// mask's edges moved onto the boundary between background and other
// colours, pixel by pixel (MaskEdges.h). The two area limits of the grid
// work are a_small = (1024 / B) / B and a_large = (20480 / B) / B blocks.
//
// Results: 0 (also for an image of fewer than 8 bits a sample, and for one
// whose smaller resolution is below 15 dpi, where no block size exists:
// nothing is done and no mask made), -1 memory, -5 rows shorter than
// width x samples, -6 samples a pixel other than 1, 3 or 4, -9 a record
// that is not a whole image (no rows, no size, or bits that do not match
// the samples), or a step's negative code. All working store is freed on
// every path; after a failure the caller frees whatever mask there is.
//
// Cost: two histogram passes, the edge mask, the block pass and the two
// edge passes over the page; the rest works on 32768 colour cells or on a
// grid about 15 times coarser than the resolution in each direction.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

namespace pageprep::pictures {

// What one detection found, for tests and benchmarks.
struct picture_detection_trace {
  int32_t block;                    // B
  int32_t ns, ne, n;                // label counts of the three passes
  int32_t largest;                  // the largest cluster
  int32_t regions;                  // regions after the grid work
  int32_t pictures;                 // regions classified as pictures
};

int32_t detect_picture_regions_traced(image_record image, image_record* mask, picture_detection_trace* trace);

}  // namespace pageprep::pictures
