// Run lists and labelling checked against a flood-fill labelling of the
// same pixels, on random and structured images.
#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <vector>

#include "TestImages.h"
#include "pageprep/RunLists.h"

namespace {

using namespace pageprep::testing;

// Flood-fill labels of the black pixels: -1 for white.
std::vector<int32_t> reference_labels(const image_record& r, bool eight, int32_t* count) {
  const int32_t w = r.width, h = r.height;
  std::vector<int32_t> label(static_cast<size_t>(w) * h, -1);
  int32_t next = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Pixels are scanned row by row, so a black pixel still unlabelled here starts a new
      // component, and labels rise in the order of each component's first pixel.
      if (white_at(r, x, y) || label[y * w + x] >= 0) continue;
      std::queue<std::pair<int32_t, int32_t>> todo;
      todo.push({x, y});
      // The label is set when a pixel is queued, not when it is taken out, so no pixel enters the
      // queue twice.
      label[y * w + x] = next;
      while (!todo.empty()) {
        auto [cx, cy] = todo.front();
        todo.pop();
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            // The centre is skipped and, with four-connectivity, so are the corners: step (1, 1)
            // is dropped while (1, 0) stays.
            if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
            const int32_t nx = cx + dx, ny = cy + dy;
            // The bounds tests must come first: they stop the chain before white_at or the label
            // array is read outside the image.
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || white_at(r, nx, ny) || label[ny * w + nx] >= 0) continue;
            label[ny * w + nx] = next;
            todo.push({nx, ny});
          }
      }
      ++next;
    }
  *count = next;
  return label;
}

// Labels the black runs and checks that the components are exactly the
// flood-fill components, with their boxes and counts.
void expect_same_components(const image_record& image, bool eight) {
  run_lists lists;
  init_run_lists(&lists);
  ASSERT_EQ(0, build_run_lists(image, &lists));
  component_list comps;
  init_component_list(&comps);
  // INT32_MAX as the limit keeps the list uncut, and labels start at 1. The limited case has its
  // own test below.
  ASSERT_EQ(0, label_components(image, INT32_MAX, 1, lists.black.count, lists.black.runs, lists.black.row_index,
                                eight ? 1 : 0, &comps.black));
  int32_t expected_count = 0;
  const std::vector<int32_t> ref = reference_labels(image, eight, &expected_count);
  // Equal counts are needed before the loop: together with the distinct reference labels checked
  // at its end, they pair the two sets of components one to one.
  ASSERT_EQ(expected_count, comps.black.count);
  const int32_t w = image.width;
  std::map<int32_t, int32_t> ours_to_ref;
  std::vector<int32_t> seen(static_cast<size_t>(w) * image.height, 0);
  for (int32_t c = 0; c < comps.black.count; ++c) {
    const component_record& rec = comps.black.records[c];
    EXPECT_EQ(1 + c, rec.label);
    int32_t pixels = 0, min_x = INT32_MAX, max_x = -1, min_y = INT32_MAX, max_y = -1;
    // The first pixel of the first run names the reference component that all other pixels of this
    // record must share.
    const int32_t ref_label = ref[rec.runs[0].row * w + rec.runs[0].first_x];
    for (int32_t i = 0; i < rec.run_count; ++i) {
      const bitonal_run& run = rec.runs[i];
      for (int32_t x = run.first_x; x <= run.last_x; ++x) {
        // A record that merged two separate flood-fill components would meet a second label here.
        ASSERT_EQ(ref_label, ref[run.row * w + x]);
        // The post-increment compares the old count, so a pixel covered by two runs fails on its
        // second visit, in the same record or a later one.
        ASSERT_EQ(0, seen[run.row * w + x]++);
      }
      pixels += run.last_x - run.first_x + 1;
      min_x = std::min<int32_t>(min_x, run.first_x);
      max_x = std::max<int32_t>(max_x, run.last_x);
      min_y = std::min<int32_t>(min_y, run.row);
      max_y = std::max<int32_t>(max_y, run.row);
    }
    EXPECT_EQ(pixels, rec.pixel_count);
    EXPECT_EQ(std::make_tuple(min_x, min_y, max_x, max_y), std::make_tuple(rec.min_x, rec.min_y, rec.max_x, rec.max_y));
    // emplace reports false when the reference label was already claimed, which catches one
    // flood-fill component split over two records.
    EXPECT_TRUE(ours_to_ref.emplace(ref_label, c).second);
  }
  // This relation holds for a list with at least one component. An empty list reports the start
  // label as its last label, as LimitCutsTheList expects.
  EXPECT_EQ(comps.black.first_label + comps.black.count - 1, comps.black.last_label);
  free_component_list(&comps);
  free_run_lists(&lists);
}

TEST(RunLists, RunsCoverEveryRowExactly) {
  // The widths lie on and beside byte and 64-bit boundaries, so rows end in both full and partly
  // used bytes.
  for (int32_t width : {1, 7, 8, 9, 63, 64, 65, 70, 130}) {
    TestImage image(1, 1, width, 9, 1, 0x3C);
    image.fill_random(static_cast<uint32_t>(width), 60);
    run_lists lists;
    init_run_lists(&lists);
    ASSERT_EQ(0, build_run_lists(image.record(), &lists));
    for (const run_list_half* half : {&lists.black, &lists.white}) {
      const bool white = half == &lists.white;
      // Row -1 matches no run, so the first run takes the new-row branch. The end value -2 lets a
      // run start at column 0.
      int32_t prev_row = -1, prev_last = -2;
      for (int32_t i = 0; i < half->count; ++i) {
        const bitonal_run& run = half->runs[i];
        if (run.row != prev_row) {
          // row_index holds the position of a row's first run within its own colour's list. Rows
          // without a run of that colour are not looked at.
          EXPECT_EQ(i, half->row_index[run.row]);
          prev_last = -2;
        }
        // Runs of a row go strictly left to right. After a run ending at 4 the next must start at
        // 5 or later, and the colour checks below push that to 6, because pixel 5 has the other
        // colour.
        EXPECT_GT(run.first_x, prev_last + 1 - 1);
        for (int32_t x = run.first_x; x <= run.last_x; ++x) ASSERT_EQ(white, white_at(image.record(), x, run.row));
        // Maximal: the pixels around the run have the other colour.
        if (run.first_x > 0) {
          EXPECT_NE(white, white_at(image.record(), run.first_x - 1, run.row));
        }
        // A run touching the right edge has no neighbour to compare; without the guard the test
        // would read padding bits as pixels.
        if (run.last_x + 1 < width) {
          EXPECT_NE(white, white_at(image.record(), run.last_x + 1, run.row));
        }
        EXPECT_EQ(0, run.link0);
        prev_row = run.row;
        prev_last = run.last_x;
      }
    }
    free_run_lists(&lists);
  }
}

TEST(RunLists, LabellingMatchesFloodFillOnRandomImages) {
  for (int32_t white_percent : {30, 50, 75, 95})
    for (bool eight : {false, true}) {
      TestImage image(1, 1, 97, 61, 0, 0);
      // The seed differs for each combination (60 and 61 for 30 percent, 100 and 101 for 50), so
      // each gets its own repeatable image.
      image.fill_random(static_cast<uint32_t>(white_percent * 2 + eight), white_percent);
      expect_same_components(image.record(), eight);
    }
}

TEST(RunLists, LabellingMatchesFloodFillOnStructuredImages) {
  TestImage image(1, 1, 120, 80, 0, 0xFF);
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 120; ++x) {
      // The larger of the two distances from (60, 40) makes concentric square rings one pixel
      // wide, at distances 0, 6, 12 and so on.
      const bool spiral_ring = (std::max(std::abs(x - 60), std::abs(y - 40)) % 6) == 0;
      // Teeth fill every third column in rows 71 to 79. The ring side in row 76 ties those in
      // columns 24 to 96 together, so their labels must be merged below their tops.
      const bool comb = y > 70 && x % 3 == 0;
      // Diagonal pixels touch only at corners. Pixel (2, 2), for example, stands alone with
      // four-connectivity but joins (1, 1) with eight, so the two calls below expect different
      // counts.
      const bool diagonal = x == y && x < 30;
      set_pixel_bit(image.record(), x, y, !(spiral_ring || comb || diagonal));
    }
  expect_same_components(image.record(), true);
  expect_same_components(image.record(), false);
}

TEST(RunLists, EdgeCasesOfConnectivity) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> black;
    int32_t four, eight;
  };
  // The pair touches at a corner only, hence two components or one. The arms of the U start as
  // separate runs in row 1 and meet in row 3, which forces a merge of two components already
  // begun. The bars stay apart under both rules.
  const std::vector<Case> cases = {
      {{{5, 5}, {6, 6}}, 2, 1},                                   // diagonal pair
      {{{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}}, 1, 1},  // U meeting in the bottom row
      {{{2, 1}, {3, 1}, {4, 1}, {2, 3}, {3, 3}, {4, 3}}, 2, 2},   // bars with a blank row between
  };
  for (const Case& c : cases) {
    TestImage image(1, 1, 10, 10, 0, 0xFF);
    for (int32_t y = 0; y < 10; ++y) image.record().rows[y][0] = image.record().rows[y][1] = 0xFF;
    for (auto [x, y] : c.black) set_pixel_bit(image.record(), x, y, false);
    for (bool eight : {false, true}) {
      run_lists lists;
      init_run_lists(&lists);
      ASSERT_EQ(0, build_run_lists(image.record(), &lists));
      component_list comps;
      init_component_list(&comps);
      ASSERT_EQ(0, label_components(image.record(), 1000, 0, lists.black.count, lists.black.runs,
                                    lists.black.row_index, eight, &comps.black));
      EXPECT_EQ(eight ? c.eight : c.four, comps.black.count);
      free_component_list(&comps);
      free_run_lists(&lists);
    }
  }
}

TEST(RunLists, LimitCutsTheList) {
  TestImage image(1, 1, 40, 4, 0, 0xFF);
  for (int32_t x = 0; x < 40; x += 4) set_pixel_bit(image.record(), x, 1, false);  // 10 dots
  run_lists lists;
  init_run_lists(&lists);
  ASSERT_EQ(0, build_run_lists(image.record(), &lists));
  component_list comps;
  init_component_list(&comps);
  // The limit bounds the label value, not the number of components: starting at 3 with limit 7
  // leaves labels 3 to 6, four of the ten dots. The call also has to work without a row index.
  ASSERT_EQ(0, label_components(image.record(), 7, 3, lists.black.count, lists.black.runs, nullptr, 1, &comps.black));
  EXPECT_EQ(4, comps.black.count);
  EXPECT_EQ(3, comps.black.first_label);
  EXPECT_EQ(6, comps.black.last_label);
  free_component_list(&comps);
  free_run_lists(&lists);
  component_list empty;
  init_component_list(&empty);
  // No runs and null arrays are valid input: the call succeeds and last_label stays at the start
  // label.
  ASSERT_EQ(0, label_components(image.record(), 7, 3, 0, nullptr, nullptr, 1, &empty.black));
  EXPECT_EQ(0, empty.black.count);
  EXPECT_EQ(3, empty.black.last_label);
}

TEST(RunLists, RefusesImagesTooWideForRunCoordinates) {
  // A header is enough: the size is refused before any row is read.
  uint8_t row[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t* rows[1] = {row};
  // 32768 is the first width refused; 32767, tried below, is the last one accepted.
  for (int32_t width : {32768, 40000}) {
    image_record wide{row, rows, width, 1, (width + 7) / 8 + 4, 1, 1, 300, 300, 0};
    run_lists lists;
    init_run_lists(&lists);
    EXPECT_EQ(-9, build_run_lists(wide, &lists));
    // A refused image leaves no run array behind, so this loop has nothing to free.
    EXPECT_EQ(nullptr, lists.black.runs);
  }
  TestImage widest(1, 1, 32767, 2, 0, 0);
  widest.fill_random(3, 50);
  run_lists lists;
  init_run_lists(&lists);
  ASSERT_EQ(0, build_run_lists(widest.record(), &lists));
  // The last pixel of the last row belongs to the final run of one of the two lists, so the larger
  // end must be width - 1 = 32766.
  EXPECT_EQ(32766, std::max(lists.black.runs[lists.black.count - 1].last_x, lists.white.runs[lists.white.count - 1].last_x));
  free_run_lists(&lists);
}

}  // namespace
