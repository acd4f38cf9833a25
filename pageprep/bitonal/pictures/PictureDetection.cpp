// The picture-region detection driver; see PictureDetection.h.
#include "pictures/PictureDetection.h"

#include <algorithm>
#include <new>
#include <vector>

#include "pageprep/ImageRecord.h"
#include "pageprep/MixedPageStages.h"
#include "pictures/BlockColors.h"
#include "pictures/ColorClustering.h"
#include "pictures/MaskEdges.h"
#include "pictures/RegionGrid.h"

namespace pageprep::pictures {

int32_t detect_picture_regions_traced(image_record image, image_record* mask, picture_detection_trace* trace) {
  // Cleared before the checks, so an early return leaves zeros and no values from an earlier page.
  if (trace != nullptr) *trace = picture_detection_trace{};
  const int32_t samples = image.samples_per_pixel;
  // The max keeps a sample count of 0 from making the limit 0. This test comes first, so a 1-bit
  // page ends with 0 and not with an error code.
  if (image.bits_per_pixel < 8 * std::max(samples, 1)) return 0;
  if (samples != 1 && samples != 3 && samples != 4) return -6;
  if (int64_t{image.width} * samples > image.bytes_per_row) return -5;
  if (image.rows == nullptr || image.width <= 0 || image.height <= 0 || image.bits_per_pixel != 8 * samples)
    return kPpWrongFormat;
  // The coarser direction sets the block: 300 x 200 dpi gives 13.
  const int32_t block = std::min(image.x_dpi, image.y_dpi) / 15;
  if (block < 1) return 0;  // no block grid at this resolution: no mask

  // Rounded up so that a partial block at the right or lower edge counts: 2550 pixels at block 20
  // make 128 columns.
  const int32_t nbx = static_cast<int32_t>((int64_t{image.width} + block - 1) / block);
  const int32_t nby = static_cast<int32_t>((int64_t{image.height} + block - 1) / block);
  const int64_t nblocks = int64_t{nbx} * nby;
  // Both divisions truncate. Block 20 gives 51 / 20 = 2 and 1024 / 20 = 51; block 40 gives 0 and
  // 12.
  const int32_t a_small = (1024 / block) / block;
  const int32_t a_large = (20480 / block) / block;

  // These buffers are all sized in one try block before any page work, and as vectors they are
  // released on every return below.
  std::vector<int32_t> histogram, edge_histogram, labels;
  std::vector<color_cluster> clusters;
  std::vector<int32_t> grid, means, first_labels, second_labels;
  std::vector<region_record> records;
  try {
    histogram.assign(kCells, 0);
    edge_histogram.assign(kCells, 0);
    labels.assign(kCells, kFreeCell);
    clusters.assign(kCells, color_cluster{});
    grid.assign(static_cast<size_t>(nblocks), kNotCandidate);
    means.assign(static_cast<size_t>(nblocks), 0);
    first_labels.assign(static_cast<size_t>(nblocks), 0);
    second_labels.assign(static_cast<size_t>(nblocks), 0);
    // Every index a grouping can reach: one record a block, from index 2,
    // and one past the last kept region.
    records.resize(static_cast<size_t>(nblocks) + 3);
  } catch (const std::bad_alloc&) {
    return kPpNoMemory;
  }

  int32_t slot_counts[kDominantSlots] = {}, slot_flags[kDominantSlots] = {};
  int32_t largest = 0, ns = 0, ne = 0, n = 0;
  // The three passes must run in this order: each starts at the label where the one before ended
  // (ns, then ne) and builds on the label table as that pass left it.
  int32_t r = find_dominant_color_clusters(image, slot_counts, slot_flags, &largest, clusters.data(), &ns,
                                           histogram.data(), labels.data());
  if (r < 0) return r;
  if ((r = cluster_edge_colors(image, largest, clusters.data(), ns, &ne, labels.data(), edge_histogram.data())) < 0)
    return r;
  if ((r = cluster_remaining_colors(clusters.data(), ne, &n, histogram.data(), labels.data())) < 0) return r;
  // Runs after the last pass, because only then does every colour of the page have a label below
  // n.
  if ((r = measure_block_colors(image, block, n, largest, ns, ne, nbx, nby, grid.data(), means.data(),
                                first_labels.data(), second_labels.data(), labels.data())) < 0)
    return r;
  int32_t background[kMaxBackgroundLabels];
  int32_t background_count = 0;
  if ((r = select_background_labels(first_labels.data(), nbx, nby, n, slot_flags, background, &background_count,
                                    kMaxBackgroundLabels)) < 0)
    return r;

  region_table table{records.data(), static_cast<int32_t>(records.size()), static_cast<int32_t>(nblocks / 4), 2, 1,
                     1};
  if ((r = build_picture_region_grid(nbx, nby, ns, slot_flags, n, grid.data(), means.data(), clusters.data(),
                                     first_labels.data(), second_labels.data(), a_small, a_large, &table, background,
                                     background_count)) < 0)
    return r;
  mark_picture_regions(nbx, table, grid.data());

  // The mask is made only now, so a failure in an earlier step leaves the caller's record
  // untouched.
  if ((r = alloc_image(mask, 1, 1, image.width, image.height, image.x_dpi, image.y_dpi, image.reserved, 0)) < 0)
    return r;
  fill_image(mask, 255);
  int32_t painted = 0;
  for (int32_t by = 0; by < nby; ++by)
    for (int32_t bx = 0; bx < nbx; ++bx) {
      // Only negative values are painted. kNotCandidate and kDroppedBlock are large positive
      // numbers, so such blocks stay white.
      if (grid[int64_t{by} * nbx + bx] >= 0) continue;
      ++painted;
      // The last block of a row or column may reach past the page and is cut off at its edge.
      const int32_t x0 = bx * block, x1 = std::min(x0 + block, image.width);
      const int32_t y0 = by * block, y1 = std::min(y0 + block, image.height);
      for (int32_t y = y0; y < y1; ++y) {
        uint8_t* row = mask->rows[y];
        for (int32_t x = x0; x < x1; ++x) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
      }
    }
  if (trace != nullptr) {
    trace->block = block;
    trace->ns = ns, trace->ne = ne, trace->n = n;
    trace->largest = largest;
    trace->regions = std::max(table.last - table.first + 1, 0);
    for (int32_t i = table.first; i <= table.last; ++i) trace->pictures += picture_kind(records[i]) != 0;
  }
  // With no black pixel there is no edge to move, so the all-white mask is returned without the
  // two quarter turns.
  if (painted == 0) return 0;
  return refine_picture_mask_edges(image, labels.data(), mask, block, background, background_count);
}

}  // namespace pageprep::pictures

int32_t detect_picture_regions(image_record image, image_record* mask) {
  return pageprep::pictures::detect_picture_regions_traced(image, mask, nullptr);
}
