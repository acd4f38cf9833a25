// Grouping of the candidate components of a page into text lines, for the
// text mask of the clarity pass.
//
// A text line is a run of at least three components of similar height
// (neither twice the other) that stand side by side (gaps below three times
// the smaller height) with their lower edges within 4 pixels at 200 dpi of a
// common base row, plus the taller components hanging below such a run
// (descenders). A pass works in a frame turned by 0, 90, 180 or 270
// degrees, so that the same rules find horizontal lines by their lower (0)
// and upper (180) edge and vertical lines by either side (90, 270). Base
// rows are tried in the order of how many tall candidates end on them.
//
// The hanging-part margin is 6/5 of the tallest member of the line being
// built (not of the lines built before it from the same base row).
//
// Lines are kept in doubly linked lists (head, tail, count), their members
// in ascending order of x0. Cost: one sort of the candidates and of the row
// table per pass; a base row's band is one contiguous range of the sorted
// tall candidates.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

struct line_candidate {
  int32_t x0, y0, x1, y1;  // box, inclusive; turned with the frame of each pass
  int32_t index;           // component index
  int32_t pixels;          // pixel count, negated for short candidates within a pass
  int32_t rows_over_3;     // rows with more than 3 runs
  int32_t columns_over_3;  // columns with more than 3 lower edges
};

struct line_member {
  line_member* prev;
  line_member* next;
  int32_t index;
  int32_t x0, y0, x1, y1;
};

struct member_list {
  line_member* head;
  line_member* tail;
  int32_t count;
};

struct text_line {
  text_line* prev;
  text_line* next;
  member_list members;
  int32_t x0, y0, x1, y1;
};

struct line_list {
  text_line* head;
  text_line* tail;
  int32_t count;
};

inline constexpr int32_t kTallCandidate = 6;
inline constexpr int32_t kMinLineMembers = 3;

// Appends the lines found in the frame of `angle` to *out, boxes in the page
// frame; the candidates are left in the page frame, sorted as in the pass.
// 0 or -1 (memory).
int32_t find_text_lines_at_angle(image_record page, line_candidate* candidates, int32_t count, line_list* out,
                                 int32_t resolution, int32_t angle);
// Grows the lines of one base row of the sorted candidates (the first
// `tall` of them tall) into *list. 0 or -1.
int32_t grow_text_line(int32_t base_row, line_candidate* candidates, int32_t tall, int32_t count, int32_t* members,
                       int32_t* member_count, int32_t* state, line_list* list, int32_t angle, int32_t resolution,
                       int32_t minimum);
// Removes the tallest member while fewer than `minimum` members are taller
// than half of it.
void drop_tall_members(const line_candidate* candidates, int32_t* members, int32_t* member_count, int32_t minimum);
void compute_line_box(text_line* line);
// 1 when a contains b, -1 when b contains a (and a does not contain b), else 0.
int32_t box_containment(const int32_t a[4], const int32_t b[4]);
// Turn boxes by the angle (inverse: back); quarter turns swap *width and
// *height.
void rotate_candidates(line_candidate* candidates, int32_t count, int32_t* width, int32_t* height, int32_t angle,
                       int32_t inverse);
void rotate_lines(line_list* list, int32_t width, int32_t height, int32_t angle, int32_t inverse);
// Of two lines where one box holds the other, the inner one goes (of equal
// boxes the later).
void remove_nested_lines(line_list* list);
// Sort orders: tall before short, then y1 and x0 ascending; row counts
// descending, then rows descending. Negative, 0 or positive.
int32_t compare_line_candidates(const line_candidate& a, const line_candidate& b);
int32_t compare_row_counts(int32_t count_a, int32_t row_a, int32_t count_b, int32_t row_b);

// List operations.
// Inserts before the first member whose x0 is >= the new one's. 0 or -1.
int32_t insert_member(member_list* list, int32_t index, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Unlinks the last member; frees it when `release`, else returns it.
line_member* remove_last_member(member_list* list, bool release);
void clear_members(member_list* list);
void append_line(line_list* list, text_line* line);
// Unlinks the line; frees it with its members when `release`.
void remove_line(line_list* list, text_line* line, bool release);
void remove_last_line(line_list* list, bool release);
void clear_lines(line_list* list);
// Moves every line of `from` to the end of `to`, in order.
void move_lines(line_list* from, line_list* to);
