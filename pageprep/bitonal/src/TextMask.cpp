// The text mask of the clarity pass; see TextMask.h.
#include "pageprep/TextMask.h"

#include <new>
#include <vector>

#include "pageprep/Components.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/TextComponents.h"
#include "pageprep/TextLines.h"

// Turns black components into candidates, searches them at four angles and marks the members of
// the lines found in the mask. The caller supplies the mask image, which is written only once all
// searches have succeeded.
int32_t text_mask_from_lines(image_record page, component_list components, int32_t smallest_text,
                             image_record* text_mask) {
  line_list lines[2] = {};  // horizontal, vertical
  std::vector<int16_t> row_counters, column_counters;
  std::vector<line_candidate> candidates;
  const component_list_half& black = components.black;
  try {
    row_counters.assign(static_cast<size_t>(page.height), 0);
    column_counters.assign(static_cast<size_t>(page.width), 0);
    // Reserving room for every component here means push_back below never has to allocate outside
    // the try block.
    candidates.reserve(static_cast<size_t>(black.count));
  } catch (const std::bad_alloc&) {
    return kPpNoMemory;
  }
  int32_t r = 0;
  for (int32_t i = 0; i < black.count && r >= 0; ++i) {
    const component_record& c = black.records[i];
    const int64_t w = int64_t{c.max_x} - c.min_x + 1, h = int64_t{c.max_y} - c.min_y + 1;
    // One long side is enough to stay: with a limit of 8, a 3 x 20 stroke of 40 pixels is kept,
    // while a 7 x 7 blob is skipped.
    if (c.pixel_count < smallest_text || (w < smallest_text && h < smallest_text)) continue;
    int16_t rows_over_3 = 0, columns_over_3 = 0;
    r = component_crossing_counts(c, page, &rows_over_3, &columns_over_3, row_counters.data(),
                                  column_counters.data());
    candidates.push_back(line_candidate{c.min_x, c.min_y, c.max_x, c.max_y, i, c.pixel_count, rows_over_3,
                                        columns_over_3});
  }
  const int32_t n = static_cast<int32_t>(candidates.size());
  for (int32_t angle : {0, 90, 180, 270}) {
    if (r < 0) break;
    const bool horizontal = angle == 0 || angle == 180;
    // The tolerance applies across the line, so horizontal lines use the vertical resolution and
    // vertical lines the horizontal one.
    r = find_text_lines_at_angle(page, candidates.data(), n, &lines[horizontal ? 0 : 1],
                                 horizontal ? page.y_dpi : page.x_dpi, angle);
  }
  if (r >= 0) {
    // Opposite angles share a list and can find the same text twice, so this waits until all four
    // are done.
    remove_nested_lines(&lines[0]);
    remove_nested_lines(&lines[1]);
    fill_image(text_mask, 0xFF);
    for (line_list& list : lines)
      for (text_line* line = list.head; line != nullptr && r >= 0; line = line->next)
        for (line_member* m = line->members.head; m != nullptr && r >= 0; m = m->next)
          if (m->index >= 0 && m->index < black.count) r = clear_component_bits(black.records[m->index], text_mask, 0, 0);
  }
  // Runs after errors too, because the lists hold plain pointers that nothing else frees.
  clear_lines(&lines[0]);
  clear_lines(&lines[1]);
  return r < 0 ? r : kPpOk;
}

// Labels the black components, tries the orientation measurement if it is switched on, and
// otherwise searches for text lines. Both structures are initialised before the first step that
// can fail, so the release at the end suits every path.
int32_t measure_text_mask(image_record page, bitonal_settings settings, orientation_settings orientation,
                          int32_t smallest_text, image_record* text_mask) {
  run_lists runs;
  component_list components;
  init_run_lists(&runs);
  init_component_list(&components);
  int32_t r = build_run_lists(page, &runs);
  if (r >= 0)
    r = label_components(page, INT32_MAX, 0, runs.black.count, runs.black.runs, runs.black.row_index, 1,
                         &components.black);
  bool done = false;
  if (r >= 0 && settings.text_by_orientation == 1) {
    orientation_settings copy = orientation;
    copy.Min_Acceptance_Count = settings.num_text_comp;
    copy.Try_Other_Polarity = 0;
    int32_t text_count = 0;
    r = measure_text_components(page, copy, components, &text_count, text_mask);
    // Accepted when the count reaches the caller's minimum or half of the black components, such
    // as 15 of 30.
    done = r >= 0 && (text_count >= orientation.Min_Comp_Count || text_count >= components.black.count / 2);
  }
  // Refills the mask first, so a rejected measurement leaves no marks. An error above skips this
  // fallback.
  if (r >= 0 && !done) r = text_mask_from_lines(page, components, smallest_text, text_mask);
  free_component_list(&components);
  free_run_lists(&runs);
  return r < 0 ? r : kPpOk;
}
