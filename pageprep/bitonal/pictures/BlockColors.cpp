// Block measures and background colours; see BlockColors.h.
#include "pictures/BlockColors.h"

#include <algorithm>
#include <new>
#include <vector>

namespace pageprep::pictures {

// Each run of equal pixels needs one lookup of its colour cell in labels. An entry of means is
// written only when its block holds pixels; the other three outputs are preset for the whole grid.
int32_t measure_block_colors(image_record page, int32_t block, int32_t n, int32_t largest, int32_t ns, int32_t ne,
                             int32_t nbx, int32_t nby, int32_t* candidates, int32_t* means, int32_t* first_labels,
                             int32_t* second_labels, const int32_t* labels) {
  const int64_t nblocks = int64_t{nbx} * nby;
  std::fill(candidates, candidates + nblocks, kNotCandidate);
  std::fill(first_labels, first_labels + nblocks, n);
  std::fill(second_labels, second_labels + nblocks, n);
  std::vector<int32_t> counts;
  std::vector<int32_t> touched;
  try {
    counts.assign(static_cast<size_t>(n) + 1, 0);
    // One entry per distinct label, so block x block entries are enough and the push_back below
    // never has to reallocate outside the try.
    touched.reserve(static_cast<size_t>(block) * block);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const int32_t s = page.samples_per_pixel;
  for (int32_t by = 0; by < nby; ++by) {
    const int32_t y0 = by * block, y1 = std::min(y0 + block, page.height);
    for (int32_t bx = 0; bx < nbx; ++bx) {
      const int32_t x0 = bx * block, x1 = std::min(x0 + block, page.width);
      int64_t sum[3] = {0, 0, 0};
      int64_t pixels = 0, other = 0;
      for (int32_t y = y0; y < y1; ++y) {
        for_each_pixel_run(page.rows[y], x0, x1, s, [&](const uint8_t* p, int32_t run) {
          sum[0] += int64_t{p[0]} * run;
          if (s != 1) sum[1] += int64_t{p[1]} * run, sum[2] += int64_t{p[2]} * run;
          const int32_t label = labels[pixel_cell(p, s)];
          // Pixels whose cell has no cluster count as other too, since their label differs from
          // largest. They then leave before the label counts, which are indexed by 0 .. n - 1.
          if (label != largest) other += run;
          if (label < 0 || label >= n) return;
          if (counts[label] == 0) touched.push_back(label);
          counts[label] += run;
        });
        pixels += x1 - x0;
      }
      const int64_t at = int64_t{by} * nbx + bx;
      if (pixels == 0) continue;
      if (s == 1) sum[1] = sum[2] = sum[0];
      means[at] = pack_block_color(static_cast<int32_t>(sum[0] / pixels), static_cast<int32_t>(sum[1] / pixels),
                                   static_cast<int32_t>(sum[2] / pixels));
      // The share is cut to a whole number: a block of 64 pixels gives 38, so 39 pixels outside
      // the largest cluster make it a candidate.
      if (other > pixels * 60 / 100) candidates[at] = 1;

      int64_t total = 0;
      int32_t top = n;
      for (const int32_t l : touched) {
        if (l >= ne) continue;
        total += counts[l];
        // Labels stand in touched in the order they were met, so the tie rule (lower label wins)
        // keeps the result independent of pixel positions.
        if (top == n || counts[l] > counts[top] || (counts[l] == counts[top] && l < top)) top = l;
      }
      if (top != n) {
        // With a total of 100 a commonest cluster of 25 fails the strict test and becomes only the
        // second label, while a dominant one (below ns) is the first label at any share.
        const bool first = counts[top] > total * 25 / 100 || top < ns;
        if (!first) {
          second_labels[at] = top;
        } else {
          first_labels[at] = top;
          int32_t runner = n;
          for (const int32_t l : touched) {
            if (l >= ne || l == top) continue;
            if (runner == n || counts[l] > counts[runner] || (counts[l] == counts[runner] && l < runner))
              runner = l;
          }
          if (runner != n && counts[runner] >= total * 20 / 100) second_labels[at] = runner;
        }
      }
      // Resetting just the touched labels leaves counts all zero for the next block without a
      // sweep over n entries.
      for (const int32_t l : touched) counts[l] = 0;
      touched.clear();
    }
  }
  return 0;
}

int32_t select_background_labels(const int32_t* first_labels, int32_t nbx, int32_t nby, int32_t n,
                                 const int32_t slot_flags[kDominantSlots], int32_t* list, int32_t* length,
                                 int32_t limit) {
  *length = 0;
  std::vector<int32_t> counts, lines;
  try {
    counts.assign(static_cast<size_t>(n) + 1, 0);
    lines.assign(static_cast<size_t>(n) + 1, 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // One line: the blocks first..first + (count - 1) * step.
  auto score_line = [&](int64_t first, int64_t step, int32_t count) {
    // Rounded down: 10 blocks need 7, 3 blocks need 2.
    const int32_t need = std::max(count * 70 / 100, 1);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t l = first_labels[first + i * step];
      if (l >= 0 && l < n) ++counts[l];
    }
    for (int32_t i = 0; i < count; ++i) {
      const int32_t l = first_labels[first + i * step];
      if (l < 0 || l >= n || counts[l] == 0) continue;
      if (counts[l] >= need) ++lines[l];
      // Zeroing here clears the counts for the next line and also makes later blocks of the same
      // label skip, so a line scores a label at most once.
      counts[l] = 0;
    }
  };
  for (int32_t y = 0; y < nby; ++y) score_line(int64_t{y} * nbx, 1, nbx);
  for (int32_t x = 0; x < nbx; ++x) score_line(x, nbx, nby);
  for (int32_t l = 0; l < n && *length < limit; ++l)
    if (lines[l] > 0) list[(*length)++] = l;
  for (int32_t slot = 0; slot < kDominantSlots && slot < n; ++slot) {
    if (slot_flags[slot] == 0 || *length >= limit) continue;
    // A dominant slot may already be listed through its rows or columns; the search keeps it from
    // entering twice.
    if (std::find(list, list + *length, slot) == list + *length) list[(*length)++] = slot;
  }
  return 0;
}

}  // namespace pageprep::pictures
