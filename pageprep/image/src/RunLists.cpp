// Run lists and component labelling; see RunLists.h.
#include "pageprep/RunLists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal/ImageBuffers.h"

namespace {

using namespace pageprep::detail;

// The first position at or after x (x < width) whose colour differs from
// `white`, or width. Differing pixels are the set bits of a byte XOR-ed with
// the run colour's byte; whole words without one are skipped.
int32_t next_change(const uint8_t* row, int32_t x, int32_t width, bool white) {
  const int32_t nb = (width + 7) / 8;
  const uint8_t flip = white ? 0xFF : 0x00;
  int32_t i = x >> 3;
  // The shift drops pixels left of x from the first byte: x = 13 selects byte 1 and the mask 0xFF
  // >> 5 = 0x07.
  uint32_t b = static_cast<uint8_t>(row[i] ^ flip) & (0xFFu >> (x & 7));
  while (b == 0) {
    ++i;
    const uint64_t flip64 = white ? ~uint64_t{0} : 0;
    // Only groups of eight bytes that lie wholly inside the row are loaded; the outer loop takes
    // the remaining bytes singly. The word is merely tested for zero, so byte order does not
    // matter.
    while (i + 8 <= nb) {
      uint64_t w;
      std::memcpy(&w, row + i, 8);
      if ((w ^ flip64) != 0) break;
      i += 8;
    }
    if (i >= nb) return width;
    b = static_cast<uint8_t>(row[i] ^ flip);
  }
  // b is nonzero here, as __builtin_clz requires. The count covers 32 bits, 24 of them above the
  // byte: i = 2 and b = 0x10 give 27 - 24 = 3, so position 19.
  const int32_t pos = 8 * i + (__builtin_clz(b) - 24);
  // Padding bits past the width can look like a change, so a hit at 14 in a 10-pixel row becomes
  // 10.
  return std::min(pos, width);
}

// There is no destructor: the buffer is either handed to the output by fill_half or freed by hand
// on failure.
struct RunArray {
  bitonal_run* runs = nullptr;
  int64_t count = 0;
  int64_t room = 0;

  bool reserve(int64_t n) {
    if (n <= room) return true;
    void* grown = std::realloc(runs, static_cast<size_t>(n) * sizeof(bitonal_run));
    // A failed realloc leaves the old block valid and runs unchanged, so the caller can still free
    // it.
    if (grown == nullptr) return false;
    runs = static_cast<bitonal_run*>(grown);
    room = n;
    return true;
  }
};

bool fill_half(RunArray& array, int32_t* row_index, run_list_half* half) {
  // An empty array is not trimmed, because realloc to size zero may free the block. If trimming
  // fails, the larger block is simply kept.
  if (array.count > 0 && array.count < array.room) {
    void* cut = std::realloc(array.runs, static_cast<size_t>(array.count) * sizeof(bitonal_run));
    if (cut != nullptr) array.runs = static_cast<bitonal_run*>(cut);
  }
  half->count = static_cast<int32_t>(array.count);
  half->runs = array.runs;
  half->row_index = row_index;
  return true;
}

}  // namespace

void init_run_lists(run_lists* lists) { std::memset(lists, 0, sizeof(*lists)); }
void init_component_list(component_list* list) { std::memset(list, 0, sizeof(*list)); }

void free_run_lists(run_lists* lists) {
  if (lists == nullptr) return;
  for (run_list_half* half : {&lists->black, &lists->white}) {
    std::free(half->runs);
    std::free(half->row_index);
  }
  // The null pointers left by this make a repeated call harmless.
  init_run_lists(lists);
}

int32_t free_component_list(component_list* list) {
  if (list == nullptr) return kOk;
  for (component_list_half* half : {&list->black, &list->white}) {
    // Each record owns its run array, so these go before the record array itself.
    if (half->records != nullptr)
      for (int32_t i = 0; i < half->count; ++i) std::free(half->records[i].runs);
    std::free(half->records);
  }
  init_component_list(list);
  return kOk;
}

int32_t build_run_lists(image_record image, run_lists* out) {
  if (out == nullptr || !is_bitonal(image) || !has_pixels(image)) return kWrongFormat;
  // Rows and columns are narrowed to int16_t below, hence the limit on both sides.
  if (image.width > kMaxRunCoordinate || image.height > kMaxRunCoordinate) return kWrongFormat;
  const int32_t w = image.width;
  const int32_t h = image.height;
  // The guess is one run per 20 pixels, 40000 for 1000 x 800, but at least w, so that the first
  // row fits before any check of the room.
  const int64_t initial = std::max<int64_t>(int64_t{w} * h / 20, w);
  RunArray black;
  RunArray white;
  const size_t index_bytes = (static_cast<size_t>(h) + 1) * sizeof(int32_t);
  int32_t* black_index = static_cast<int32_t*>(std::calloc(1, index_bytes));
  int32_t* white_index = static_cast<int32_t*>(std::calloc(1, index_bytes));
  auto fail = [&]() {
    std::free(black.runs);
    std::free(white.runs);
    std::free(black_index);
    std::free(white_index);
    return kNoMemory;
  };
  if (black_index == nullptr || white_index == nullptr || !black.reserve(initial) || !white.reserve(initial))
    return fail();
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = image.rows[y];
    bool first_black = true;
    bool first_white = true;
    for (int32_t x = 0; x < w;) {
      const bool is_white = (row[x >> 3] & (0x80u >> (x & 7))) != 0;
      const int32_t end = next_change(row, x, w, is_white);
      RunArray& into = is_white ? white : black;
      // The index entry is set at the row's first run of a colour. A row without one keeps the 0
      // from calloc, so a reader must compare the row stored in the run.
      if (is_white && first_white) {
        white_index[y] = static_cast<int32_t>(white.count);
        first_white = false;
      } else if (!is_white && first_black) {
        black_index[y] = static_cast<int32_t>(black.count);
        first_black = false;
      }
      into.runs[into.count++] = bitonal_run{static_cast<int16_t>(y), static_cast<int16_t>(x),
                                            static_cast<int16_t>(end - 1), 0, 0};
      x = end;
    }
    // Make sure the next row fits: a row holds at most (w + 1) / 2 runs of a colour.
    for (RunArray* a : {&black, &white})
      if (a->count > a->room - w / 2 - 1 && !a->reserve(std::max(2 * a->room, a->count + w + 1))) return fail();
  }
  // The extra entry holds the total, which closes the last row. From here the arrays belong to
  // out, to be released with free_run_lists; on failure out is left untouched.
  black_index[h] = static_cast<int32_t>(black.count);
  white_index[h] = static_cast<int32_t>(white.count);
  fill_half(black, black_index, &out->black);
  fill_half(white, white_index, &out->white);
  return kOk;
}

namespace {

constexpr int32_t kNone = -1;

// Working state of one labelling: per run its label, the next run of its
// set's list and whether another run points at it; per label the set size
// and the start of its list.
struct Labelling {
  std::vector<int32_t> label;
  std::vector<int32_t> next;
  std::vector<uint8_t> pointed;
  std::vector<int32_t> size;
  std::vector<int32_t> start;

  // Every run starts as a set of its own, with its index as label.
  explicit Labelling(int32_t n) : label(n), next(n, kNone), pointed(n, 0), size(n, 1), start(n) {
    for (int32_t i = 0; i < n; ++i) label[i] = start[i] = i;
  }

  // Puts a run that is still alone at the head of a set: with head 4, joining run 7 gives 7 -> 4
  // and marks 4 as pointed at. Only the head of a list stays unmarked, which the gathering step
  // relies on.
  void join(int32_t run, int32_t lab) {
    label[run] = lab;
    next[run] = start[lab];
    pointed[start[lab]] = 1;
    start[lab] = run;
    ++size[lab];
  }

  // Merges the set `small` into `big`: its runs take big's label, its list
  // is followed by big's list and becomes the merged list's head.
  void merge(int32_t small, int32_t big) {
    int32_t last = kNone;
    for (int32_t r = start[small]; r != kNone; r = next[r]) {
      label[r] = big;
      last = r;
    }
    next[last] = start[big];
    pointed[start[big]] = 1;
    start[big] = start[small];
    size[big] += size[small];
  }
};

}  // namespace

// Runs must be sorted by row and then from left to right, as build_run_lists writes them. Each run
// is compared with the touching runs of the row above: the first one gives it a label, further
// ones merge their sets with its own. The records receive copies of the runs.
int32_t label_components(image_record image, int32_t limit, int32_t first_label, int32_t run_count,
                         const bitonal_run* runs, const int32_t* /*row_index*/, int32_t eight_connected,
                         component_list_half* out) {
  if (out == nullptr) return kWrongFormat;
  out->count = 0;
  out->first_label = first_label;
  out->last_label = first_label;
  out->records = nullptr;
  if (run_count <= 0 || runs == nullptr) return kOk;
  // This bounds the label numbers, not the number of records: with 100 here and first_label 10, at
  // most 90 components are listed.
  const int64_t effective = std::min<int64_t>({limit, int64_t{image.width} * image.height / 2, run_count});
  Labelling sets(run_count);
  const int32_t k = eight_connected ? 1 : 0;

  // Runs of the previous row: [prev_begin, prev_end).
  int32_t cur_row = runs[0].row;
  int32_t cur_begin = 0;
  int32_t prev_begin = 0;
  int32_t prev_end = 0;
  // With -2 the test below fails for the first row even when that is row 0.
  int32_t prev_row = -2;
  int32_t scan = 0;
  for (int32_t i = 0; i < run_count; ++i) {
    const bitonal_run& run = runs[i];
    if (run.row != cur_row) {
      prev_row = cur_row;
      prev_begin = cur_begin;
      prev_end = i;
      cur_row = run.row;
      cur_begin = i;
      scan = prev_begin;
    }
    if (prev_row != cur_row - 1) continue;
    bool joined = false;
    for (int32_t c = scan; c < prev_end; ++c) {
      const bitonal_run& cand = runs[c];
      // Runs are ordered by x, so no later candidate can touch either. For a run ending at 9, a
      // candidate starting at 10 touches diagonally if k is 1 and is out of reach if k is 0.
      if (cand.first_x > run.last_x + k) break;
      if (cand.last_x + k < run.first_x) continue;
      // The next run of this row may touch the same candidate, so scanning resumes at it and not
      // after it.
      scan = c;
      if (!joined) {
        sets.join(i, sets.label[c]);
        joined = true;
        continue;
      }
      const int32_t mine = sets.label[i];
      const int32_t theirs = sets.label[c];
      if (mine == theirs) continue;
      // Relabelling the smaller set keeps the work low: a run's set at least doubles each time its
      // label changes.
      if (sets.size[theirs] > sets.size[mine]) sets.merge(mine, theirs);
      else sets.merge(theirs, mine);
    }
  }

  // Count the components that will be listed, then gather them.
  std::vector<int32_t> heads;
  // Unmarked runs are the list heads, one per component. They are taken from the highest index
  // down, so the limit drops those whose heads come earliest.
  for (int32_t r = run_count - 1; r >= 0; --r) {
    if (sets.pointed[r]) continue;
    if (first_label + static_cast<int64_t>(heads.size()) >= effective) break;
    heads.push_back(r);
  }
  if (heads.empty()) return kOk;
  // calloc matters here, since run_count and pixel_count are added up from zero.
  auto* records = static_cast<component_record*>(std::calloc(heads.size(), sizeof(component_record)));
  if (records == nullptr) return kNoMemory;
  out->records = records;
  for (size_t n = 0; n < heads.size(); ++n) {
    component_record& rec = records[n];
    rec.label = first_label + static_cast<int32_t>(n);
    rec.min_x = rec.min_y = INT32_MAX;
    rec.max_x = rec.max_y = INT32_MIN;
    const int32_t count = sets.size[sets.label[heads[n]]];
    rec.runs = static_cast<bitonal_run*>(std::malloc(static_cast<size_t>(count) * sizeof(bitonal_run)));
    if (rec.runs == nullptr) {
      // Counting only the finished records lets free_component_list release a partial result,
      // which remains the caller's to free.
      out->count = static_cast<int32_t>(n);
      return kNoMemory;
    }
    for (int32_t r = heads[n]; r != kNone; r = sets.next[r]) {
      const bitonal_run& run = runs[r];
      rec.runs[rec.run_count++] = run;
      // Both ends are inclusive: a run from 3 to 7 has 5 pixels.
      rec.pixel_count += run.last_x - run.first_x + 1;
      rec.min_x = std::min<int32_t>(rec.min_x, run.first_x);
      rec.max_x = std::max<int32_t>(rec.max_x, run.last_x);
      rec.min_y = std::min<int32_t>(rec.min_y, run.row);
      rec.max_y = std::max<int32_t>(rec.max_y, run.row);
    }
  }
  out->count = static_cast<int32_t>(heads.size());
  // last_label is inclusive. An empty list has last_label equal to first_label, so emptiness shows
  // only in count.
  out->last_label = first_label + out->count - 1;
  return kOk;
}
