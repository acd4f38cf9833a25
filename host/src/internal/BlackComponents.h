// The 8-connected regions of black pixels of a bitonal image, each with its
// bounding box and pixel count, in the order of their first pixel in
// reading order (top row first, left to right): the order in which a flood
// fill started at every unvisited black pixel would meet them.
//
// How: the black runs of every row are found a machine word at a time and
// joined with the runs of the row above that touch them (overlapping or
// meeting at a corner) by union-find over run indices; every region then
// adds up its runs. Cost: one pass over the image's bytes plus time in the
// number of runs, and memory for the runs only (a flood fill needs a mark
// per pixel and a call per pixel and neighbour).
#pragma once

#include <cstdint>
#include <vector>

namespace Tarn {

class Image;

namespace detail {

struct BlackComponent {
  int32_t left, top, right, bottom;  // inclusive
  int64_t pixels;
};

// The regions of a bitonal image (empty for any other image).
std::vector<BlackComponent> FindBlackComponents(const Image& image);

}  // namespace detail
}  // namespace Tarn
