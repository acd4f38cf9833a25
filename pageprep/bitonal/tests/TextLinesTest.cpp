// Text line grouping: neighbour reach, similar heights, the tall-member
// rule, hanging parts, exclusions, the turned frames and nested lines.
#include <gtest/gtest.h>

#include <vector>

#include "BitonalTestPages.h"
#include "pageprep/TextLines.h"

namespace {

using namespace bitonal_test;

struct Box {
  int32_t x0, y0, x1, y1;
};

std::vector<line_candidate> candidates_of(const std::vector<Box>& boxes) {
  std::vector<line_candidate> out;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    out.push_back({b.x0, b.y0, b.x1, b.y1, static_cast<int32_t>(i), (b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1) / 2, 0, 0});
  }
  return out;
}

// The lines found at one angle (boxes in the page frame), each as its
// member indices in member order.
std::vector<std::vector<int32_t>> lines_at(const std::vector<Box>& boxes, int32_t angle, int32_t w = 600,
                                           int32_t h = 400) {
  Page page(1, w, h, 0xFF, 200);
  std::vector<line_candidate> c = candidates_of(boxes);
  line_list list{};
  EXPECT_EQ(find_text_lines_at_angle(*page, c.data(), static_cast<int32_t>(c.size()), &list, 200, angle), 0);
  std::vector<std::vector<int32_t>> out;
  for (text_line* line = list.head; line != nullptr; line = line->next) {
    std::vector<int32_t> members;
    for (line_member* m = line->members.head; m != nullptr; m = m->next) {
      members.push_back(m->index);
      const Box& b = boxes[static_cast<size_t>(m->index)];
      EXPECT_EQ(m->x0, b.x0);  // member boxes are back in the page frame
      EXPECT_EQ(m->y1, b.y1);
    }
    out.push_back(members);
  }
  // The candidates come back in the page frame.
  for (const line_candidate& k : c) {
    EXPECT_EQ(k.x0, boxes[static_cast<size_t>(k.index)].x0);
    EXPECT_EQ(k.y0, boxes[static_cast<size_t>(k.index)].y0);
  }
  clear_lines(&list);
  return out;
}

// Three characters of height 20 and width 20 on base row 119, each
// starting `gap` columns after the previous one ends.
std::vector<Box> three_in_a_row(int32_t gap) {
  std::vector<Box> b;
  int32_t x = 10;
  for (int32_t k = 0; k < 3; ++k, x += 19 + gap) b.push_back({x, 100, x + 19, 119});
  return b;
}

TEST(TextLines, NeighboursWithinThreeHeights) {
  struct Case {
    int32_t gap;
    size_t lines;
  };
  for (const Case& c : {Case{2, 1}, Case{59, 1}, Case{60, 0}}) {
    const auto lines = lines_at(three_in_a_row(c.gap), 0);
    ASSERT_EQ(lines.size(), c.lines) << c.gap;
    if (c.lines) {
      EXPECT_EQ(lines[0], (std::vector<int32_t>{0, 1, 2}));
    }
  }
}

TEST(TextLines, HeightsMustStayBelowTwiceTheSmaller) {
  // 10, h, 10: the two small ones are too far apart to join each other.
  for (const auto& [middle, lines] : {std::pair{19, size_t{1}}, std::pair{20, size_t{0}}}) {
    const std::vector<Box> b = {{0, 110, 39, 119}, {42, 120 - middle, 81, 119}, {84, 110, 123, 119}};
    EXPECT_EQ(lines_at(b, 0).size(), lines) << middle;
  }
}

TEST(TextLines, DropTallMembers) {
  const std::vector<Box> b = {{0, 0, 9, 19}, {0, 0, 9, 19}, {0, 0, 9, 19}, {0, 0, 9, 29}, {0, 0, 9, 49}};
  const std::vector<line_candidate> c = candidates_of(b);
  int32_t members[] = {0, 1, 2, 3, 4};
  int32_t count = 5;
  drop_tall_members(c.data(), members, &count, 3);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(members[3], 3);
  // Nothing is left when no height ever has enough company.
  int32_t two[] = {3, 4};
  count = 2;
  drop_tall_members(c.data(), two, &count, 3);
  EXPECT_EQ(count, 0);
}

TEST(TextLines, HangingPartsJoinTheLine) {
  struct Case {
    int32_t y0, y1;
    size_t members;
  };
  // M = 24: a descender starting above ymax - 6 and ending below the base
  // row joins; one starting lower (a mark below the line) does not.
  for (const Case& c : {Case{105, 126, 4}, Case{112, 130, 4}, Case{114, 130, 3}, Case{105, 119 + 24, 3}}) {
    std::vector<Box> b = three_in_a_row(4);
    b.push_back({60, c.y0, 75, c.y1});
    const auto lines = lines_at(b, 0);
    ASSERT_EQ(lines.size(), 1u) << c.y0;
    EXPECT_EQ(lines[0].size(), c.members) << c.y0 << " " << c.y1;
  }
}

TEST(TextLines, ExcludedCandidates) {
  // A candidate spanning the frame's width is never a member.
  for (const auto& [x1, lines] : {std::pair{599, size_t{0}}, std::pair{598, size_t{1}}}) {
    const std::vector<Box> b = {{0, 100, x1, 119}, {10, 100, 29, 119}, {40, 100, 59, 119}};
    EXPECT_EQ(lines_at(b, 0).size(), lines) << x1;
  }
  // A single candidate makes no line.
  EXPECT_TRUE(lines_at({{10, 100, 29, 119}}, 0).empty());
}

TEST(TextLines, TurnedFramesFindVerticalAndUpperEdgeLines) {
  // A column of three characters: found at 90 and 270, not at 0 or 180.
  const std::vector<Box> column = {{100, 10, 119, 29}, {100, 34, 119, 53}, {100, 58, 119, 77}};
  EXPECT_EQ(lines_at(column, 0).size(), 0u);
  EXPECT_EQ(lines_at(column, 180).size(), 0u);
  EXPECT_EQ(lines_at(column, 90).size(), 1u);
  EXPECT_EQ(lines_at(column, 270).size(), 1u);
  // Top-aligned characters of different depths: found by their upper edge.
  const std::vector<Box> hanging = {{10, 100, 29, 119}, {34, 100, 53, 125}, {58, 100, 77, 113}};
  EXPECT_EQ(lines_at(hanging, 0).size(), 0u);
  EXPECT_EQ(lines_at(hanging, 180).size(), 1u);
}

TEST(TextLines, TurningBoxesAndBack) {
  for (int32_t angle : {0, 90, 180, 270}) {
    std::vector<line_candidate> c = candidates_of({{3, 5, 10, 20}});
    int32_t w = 40, h = 30;
    rotate_candidates(c.data(), 1, &w, &h, angle, 0);
    if (angle == 90) {
      EXPECT_EQ((std::vector<int32_t>{c[0].x0, c[0].y0, c[0].x1, c[0].y1}), (std::vector<int32_t>{5, 29, 20, 36}));
      EXPECT_EQ(w, 30);
    }
    rotate_candidates(c.data(), 1, &w, &h, angle, 1);
    EXPECT_EQ((std::vector<int32_t>{c[0].x0, c[0].y0, c[0].x1, c[0].y1, w, h}),
              (std::vector<int32_t>{3, 5, 10, 20, 40, 30}))
        << angle;
  }
}

TEST(TextLines, NestedLinesAreListedOnce) {
  struct Case {
    Box a, b;
    int32_t kept;
    int32_t first_x1;  // x1 of the line that stays first
  };
  const Case cases[] = {
      {{0, 0, 50, 20}, {0, 0, 50, 20}, 1, 50},   // equal: the later goes
      {{5, 5, 40, 15}, {0, 0, 50, 20}, 1, 50},   // a inside b: a goes
      {{0, 0, 50, 20}, {5, 5, 40, 15}, 1, 50},   // b inside a: b goes
      {{0, 0, 50, 20}, {30, 5, 80, 15}, 2, 50},  // overlapping only
  };
  for (const Case& c : cases) {
    line_list list{};
    for (const Box& b : {c.a, c.b}) {
      text_line* line = new text_line{};
      ASSERT_EQ(insert_member(&line->members, 0, b.x0, b.y0, b.x1, b.y1), 0);
      compute_line_box(line);
      append_line(&list, line);
    }
    remove_nested_lines(&list);
    EXPECT_EQ(list.count, c.kept);
    EXPECT_EQ(list.head->x1, c.first_x1);
    clear_lines(&list);
  }
  // A line found at 0 and at 180 degrees is listed once.
  Page page(1, 600, 400, 0xFF, 200);
  std::vector<line_candidate> c = candidates_of(three_in_a_row(4));
  line_list list{};
  ASSERT_EQ(find_text_lines_at_angle(*page, c.data(), 3, &list, 200, 0), 0);
  ASSERT_EQ(find_text_lines_at_angle(*page, c.data(), 3, &list, 200, 180), 0);
  EXPECT_EQ(list.count, 2);
  remove_nested_lines(&list);
  EXPECT_EQ(list.count, 1);
  clear_lines(&list);
}

TEST(TextLines, MembersAreKeptInColumnOrder) {
  member_list members{};
  for (int32_t x : {40, 10, 30, 10, 50}) ASSERT_EQ(insert_member(&members, x, x, 0, x + 5, 5), 0);
  std::vector<int32_t> order, back;
  for (line_member* m = members.head; m; m = m->next) order.push_back(m->x0);
  for (line_member* m = members.tail; m; m = m->prev) back.push_back(m->x0);
  EXPECT_EQ(order, (std::vector<int32_t>{10, 10, 30, 40, 50}));
  EXPECT_EQ(back, (std::vector<int32_t>{50, 40, 30, 10, 10}));
  line_member* last = remove_last_member(&members, false);
  EXPECT_EQ(last->x0, 50);
  delete last;
  EXPECT_EQ(members.count, 4);
  clear_members(&members);
  EXPECT_EQ(members.count, 0);
  EXPECT_EQ(members.head, nullptr);
}

}  // namespace
