// The run lists and connected components of one colour of a 1-bit image,
// built together and released together, for the modules that walk the
// components of a page (speck removal, component clean-up, halftone masks).
#pragma once

#include <cstdint>

#include "pageprep/RunLists.h"
#include "pageprep/image_record.h"

class ImageComponents {
 public:
  ImageComponents() {
    init_run_lists(&runs_);
    init_component_list(&list_);
  }
  ~ImageComponents() {
    free_component_list(&list_);
    free_run_lists(&runs_);
  }
  ImageComponents(const ImageComponents&) = delete;
  ImageComponents& operator=(const ImageComponents&) = delete;

  // The components of the black (or white) runs, eight-connected when the
  // flag is set, every one listed. 0 or the negative code of the run
  // coding or the labelling.
  int32_t build(const image_record& image, bool black, int32_t eight_connected) {
    black_ = black;
    const int32_t r = build_run_lists(image, &runs_);
    if (r < 0) return r;
    const run_list_half& half = black ? runs_.black : runs_.white;
    return label_components(image, INT32_MAX, 0, half.count, half.runs, half.row_index, eight_connected,
                            black ? &list_.black : &list_.white);
  }
  int32_t count() const { return black_ ? list_.black.count : list_.white.count; }
  const component_record& operator[](int32_t i) const {
    return black_ ? list_.black.records[i] : list_.white.records[i];
  }

 private:
  run_lists runs_;
  component_list list_;
  bool black_ = true;
};
