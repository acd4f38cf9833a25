// Punch holes by shape: square holes that stand alone (no column holds
// them) are filled as their boxes, to the corners, while round holes keep
// their disc fill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "HoleTestSupport.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PunchHoles.h"

namespace {

using pageprep::testing::detect_whole_side;
using pageprep::testing::SideHoles;

struct Hole {
  int32_t cx, cy, side;  // pixels
  bool square;
};

// A grey page (235) with holes showing a dark backing (15); squares of 4 mm
// two to an edge on three edges (too few on any edge for a column, enough
// small holes to count as a binding) and one disc of 6 mm on the left edge.
struct ShapePage {
  image_record r;
  std::vector<Hole> holes;
  explicit ShapePage(int32_t dpi) {
    init_image_record(&r);
    const int32_t w = dpi * 43 / 10, h = dpi * 6;
    alloc_image(&r, 8, 1, w, h, dpi, dpi, 0, 0);
    fill_image(&r, 235);
    const int32_t side = dpi * 4 * 10 / 254, at = dpi * 12 * 10 / 254;
    holes = {{at, h * 3 / 10, side, true},      {at, h * 7 / 10, side, true},      {w - at, h * 2 / 10, side, true},
             {w - at, h * 6 / 10, side, true},  {w * 3 / 10, at, side, true},      {w * 7 / 10, at, side, true},
             {at, h / 2, dpi * 6 * 10 / 254, false}};
    for (const Hole& o : holes)
      for (int32_t y = o.cy - o.side; y <= o.cy + o.side; ++y)
        for (int32_t x = o.cx - o.side; x <= o.cx + o.side; ++x) {
          const int32_t u = 2 * (x - o.cx) + 1, v = 2 * (y - o.cy) + 1;
          const bool in = o.square ? std::abs(u) <= o.side && std::abs(v) <= o.side
                                   : u * u + v * v <= o.side * o.side;
          if (in) r.rows[y][x] = 15;
        }
  }
  ~ShapePage() { free_image_record(&r); }
  ShapePage(const ShapePage&) = delete;
  int32_t dark_in(const Hole& o) const {
    int32_t n = 0;
    for (int32_t y = o.cy - o.side / 2 - 1; y <= o.cy + o.side / 2 + 1; ++y)
      for (int32_t x = o.cx - o.side / 2 - 1; x <= o.cx + o.side / 2 + 1; ++x) n += r.rows[y][x] < 150;
    return n;
  }
};

TEST(PunchHoleShape, LoneSquareHolesAreFilledToTheirCornersAndDiscsStayRound) {
  for (int32_t dpi : {200, 300}) {
    ShapePage page(dpi);
    const SideHoles side = detect_whole_side(page.r, 15);
    ASSERT_EQ(side.result, 0);
    const punch_hole_record* records = side.records.data();
    const int32_t count = static_cast<int32_t>(side.records.size());
    for (const Hole& o : page.holes) {
      const punch_hole_record* found = nullptr;
      for (int32_t i = 0; i < count; ++i)
        if (records[i].type != 0 && std::abs(records[i].cx - o.cx) <= 3 && std::abs(records[i].cy - o.cy) <= 3)
          found = &records[i];
      ASSERT_NE(found, nullptr) << dpi << " dpi, hole at " << o.cx << "," << o.cy;
      EXPECT_EQ(found->from_column, 0) << dpi << " dpi";
      // Squares are solid holes (filled as boxes); the disc stays round.
      EXPECT_EQ(found->type, o.square ? 2 : 1) << dpi << " dpi, hole at " << o.cx << "," << o.cy;
    }
    ASSERT_EQ(fill_holes(page.r, punch_fill_settings{}, count, records, whole_image_quad(page.r), &page.r), 0);
    int32_t dark = 0;
    for (const Hole& o : page.holes) dark += page.dark_in(o);
    EXPECT_EQ(dark, 0) << dpi << " dpi";
  }
}

}  // namespace
