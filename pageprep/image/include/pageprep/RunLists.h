// Run-length coding of 1-bit images and connected components of runs.
//
// build_run_lists cuts every row into maximal runs of one colour, black runs
// (clear bits) into the first half of a run_lists record and white runs (set
// bits) into the second, row by row from the top and left to right. Runs are
// found a 64-bit word at a time: the position of the next colour change is
// the count of leading zeros of the word XOR-ed with the run's colour.
//
// label_components groups the runs of one colour into connected components
// (four- or eight-connected). Each run is compared only with the runs of the
// row above, from a scan start that moves along with the row, and sets are
// merged by size (the smaller set is relabelled), so the cost is near
// linear in the number of runs. Every set keeps a linked list of its runs;
// components are numbered by visiting the list starts from the last run
// down to the first, and each component record receives its box, pixel
// count and a copy of its runs in list order.
//
// Run coordinates are 16-bit: images 32,768 pixels or more wide or high are
// refused with -9 instead of wrapping coordinates.
//
// Ownership: the caller's run_lists and component_list records (zeroed with
// the init functions) own their arrays and are released with the free
// functions, also after a failure. All results: 0, -1 out of memory, -9
// wrong format.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

extern "C" {

struct bitonal_run {
  int16_t row;
  int16_t first_x;
  int16_t last_x;  // inclusive
  int16_t link0;   // 0 when built, carried along for the caller's marks
  int16_t link1;
};

struct run_list_half {
  int32_t count;
  bitonal_run* runs;
  int32_t* row_index;  // per row (and one past the last row): the row's first run, 0 for none
};

struct run_lists {
  run_list_half black;
  run_list_half white;
};

struct component_record {
  int32_t min_x;
  int32_t min_y;
  int32_t max_x;
  int32_t max_y;
  int32_t label;
  int32_t pixel_count;
  int32_t run_count;
  bitonal_run* runs;  // owned by the record
};

struct component_list_half {
  int32_t count;
  int32_t first_label;
  int32_t last_label;
  component_record* records;  // owned by the list
};

struct component_list {
  component_list_half black;
  component_list_half white;
};

}  // extern "C"

// The largest width or height whose coordinates fit a run.
inline constexpr int32_t kMaxRunCoordinate = 32767;

void init_run_lists(run_lists* lists);
void init_component_list(component_list* list);
void free_run_lists(run_lists* lists);
int32_t free_component_list(component_list* list);

int32_t build_run_lists(image_record image, run_lists* out);

// Labels are given from first_label upwards while below the effective limit
// min(limit, width x height / 2, run_count). Eight-connected when the flag
// is non-zero. The row index array may be null (rows are read from the runs).
int32_t label_components(image_record image, int32_t limit, int32_t first_label, int32_t run_count,
                         const bitonal_run* runs, const int32_t* row_index, int32_t eight_connected,
                         component_list_half* out);
