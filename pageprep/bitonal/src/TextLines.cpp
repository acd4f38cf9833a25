// Grouping of candidate components into text lines; see TextLines.h.
#include "pageprep/TextLines.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Boxes include both end pixels, so y0 = y1 is a height of 1.
int32_t height_of(const line_candidate& c) { return c.y1 - c.y0 + 1; }
int32_t width_of(const line_candidate& c) { return c.x1 - c.x0 + 1; }

// The rule of one turn applied to a box in a frame of w x h.
void turn_box(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t w, int32_t h, int32_t angle) {
  // The corners are copied first because the outputs overwrite them. At 90 degrees in a frame 100
  // wide, the box (10,5)-(20,8) becomes (5,79)-(8,89). Opposite corners trade places, which keeps
  // x0 <= x1 and y0 <= y1.
  const int32_t a = *x0, b = *y0, c = *x1, d = *y1;
  if (angle == 90) {
    *x0 = b, *y0 = w - 1 - c, *x1 = d, *y1 = w - 1 - a;
  } else if (angle == 180) {
    *x0 = w - 1 - c, *y0 = h - 1 - d, *x1 = w - 1 - a, *y1 = h - 1 - b;
  } else if (angle == 270) {
    *x0 = h - 1 - d, *y0 = a, *x1 = h - 1 - b, *y1 = c;
  }
}

// Turns of 90 and 270 undo each other, while 0 and 180 undo themselves.
int32_t effective_angle(int32_t angle, int32_t inverse) {
  if (!inverse) return angle;
  return angle == 90 ? 270 : angle == 270 ? 90 : angle;
}

void free_line(text_line* line) {
  clear_members(&line->members);
  delete line;
}

}  // namespace

// Keeps the members in rising x0 order. A node with an equal x0 goes in front of the existing one.
// If memory runs out it returns -1 and leaves the list untouched.
int32_t insert_member(member_list* list, int32_t index, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  line_member* node = new (std::nothrow) line_member{nullptr, nullptr, index, x0, y0, x1, y1};
  if (node == nullptr) return -1;
  line_member* at = list->head;
  while (at != nullptr && at->x0 < x0) at = at->next;
  if (at == nullptr) {
    node->prev = list->tail;
    if (list->tail) list->tail->next = node;
    else list->head = node;
    list->tail = node;
  } else {
    node->next = at;
    node->prev = at->prev;
    if (at->prev) at->prev->next = node;
    else list->head = node;
    at->prev = node;
  }
  ++list->count;
  return 0;
}

// With release false the caller owns the returned node. Null comes back after a deletion as well
// as for an empty list.
line_member* remove_last_member(member_list* list, bool release) {
  line_member* node = list->tail;
  if (node == nullptr) return nullptr;
  list->tail = node->prev;
  if (list->tail) list->tail->next = nullptr;
  else list->head = nullptr;
  --list->count;
  node->prev = node->next = nullptr;
  if (release) {
    delete node;
    return nullptr;
  }
  return node;
}

void clear_members(member_list* list) {
  while (list->tail != nullptr) remove_last_member(list, true);
}

// The list takes ownership. Both links are overwritten, so the line must not be in another list.
void append_line(line_list* list, text_line* line) {
  line->next = nullptr;
  line->prev = list->tail;
  if (list->tail) list->tail->next = line;
  else list->head = line;
  list->tail = line;
  ++list->count;
}

// The line must belong to this list, since its neighbours, or the list's ends, are relinked
// through it. With release false it passes to the caller with both links cleared.
void remove_line(line_list* list, text_line* line, bool release) {
  if (line->prev) line->prev->next = line->next;
  else list->head = line->next;
  if (line->next) line->next->prev = line->prev;
  else list->tail = line->prev;
  --list->count;
  line->prev = line->next = nullptr;
  if (release) free_line(line);
}

void remove_last_line(line_list* list, bool release) {
  if (list->tail != nullptr) remove_line(list, list->tail, release);
}

void clear_lines(line_list* list) {
  while (list->tail != nullptr) remove_last_line(list, true);
}

// Relinks the lines in order behind those already in the target, without allocating. The two lists
// must differ, or the head would move to the tail forever.
void move_lines(line_list* from, line_list* to) {
  while (from->head != nullptr) {
    text_line* line = from->head;
    remove_line(from, line, false);
    append_line(to, line);
  }
}

// Tall candidates come first, then those with the higher bottom edge on the page, then the
// leftmost. The search below depends on this: it treats the tall ones as a prefix and stops
// scanning by y1.
int32_t compare_line_candidates(const line_candidate& a, const line_candidate& b) {
  const bool ta = height_of(a) >= kTallCandidate, tb = height_of(b) >= kTallCandidate;
  if (ta != tb) return ta ? -1 : 1;
  if (a.y1 != b.y1) return a.y1 < b.y1 ? -1 : 1;
  if (a.x0 != b.x0) return a.x0 < b.x0 ? -1 : 1;
  return 0;
}

// Puts the row with more bottom edges first and, on a tie, the one lower on the page: (5, 40)
// comes before (5, 10).
int32_t compare_row_counts(int32_t count_a, int32_t row_a, int32_t count_b, int32_t row_b) {
  if (count_a != count_b) return count_a > count_b ? -1 : 1;
  if (row_a != row_b) return row_a > row_b ? -1 : 1;
  return 0;
}

// Returns 1 when a holds b, -1 when b holds a, and 0 otherwise. Equal boxes count as 1.
int32_t box_containment(const int32_t a[4], const int32_t b[4]) {
  if (a[0] <= b[0] && a[1] <= b[1] && a[2] >= b[2] && a[3] >= b[3]) return 1;
  if (b[0] <= a[0] && b[1] <= a[1] && b[2] >= a[2] && b[3] >= a[3]) return -1;
  return 0;
}

void rotate_candidates(line_candidate* candidates, int32_t count, int32_t* width, int32_t* height, int32_t angle,
                       int32_t inverse) {
  const int32_t a = effective_angle(angle, inverse);
  for (int32_t i = 0; i < count; ++i) {
    line_candidate& c = candidates[i];
    turn_box(&c.x0, &c.y0, &c.x1, &c.y1, *width, *height, a);
  }
  // The frame is swapped only after every box has been turned with the old size. The caller thus
  // holds the turned size, which the inverse turn needs.
  if (a == 90 || a == 270) std::swap(*width, *height);
}

// Expects the size of the frame the lines are in now, and does not swap it for the caller.
void rotate_lines(line_list* list, int32_t width, int32_t height, int32_t angle, int32_t inverse) {
  const int32_t a = effective_angle(angle, inverse);
  for (text_line* line = list->head; line != nullptr; line = line->next) {
    turn_box(&line->x0, &line->y0, &line->x1, &line->y1, width, height, a);
    for (line_member* m = line->members.head; m != nullptr; m = m->next)
      turn_box(&m->x0, &m->y0, &m->x1, &m->y1, width, height, a);
  }
}

// Derives the box from the members alone. Growing a line does not set its box, so this must run
// before the box is used.
void compute_line_box(text_line* line) {
  line->x0 = 9999, line->y0 = 9999, line->x1 = -1, line->y1 = -1;
  for (line_member* m = line->members.head; m != nullptr; m = m->next) {
    line->x0 = std::min(line->x0, m->x0);
    line->y0 = std::min(line->y0, m->y0);
    line->x1 = std::max(line->x1, m->x1);
    line->y1 = std::max(line->y1, m->y1);
  }
}

// Compares each line with those after it and deletes the inner one. Of two equal boxes the earlier
// line stays.
void remove_nested_lines(line_list* list) {
  text_line* a = list->head;
  while (a != nullptr) {
    const int32_t box_a[4] = {a->x0, a->y0, a->x1, a->y1};
    text_line* next_a = nullptr;
    bool removed = false;
    for (text_line* b = a->next; b != nullptr;) {
      text_line* after = b->next;
      const int32_t box_b[4] = {b->x0, b->y0, b->x1, b->y1};
      const int32_t c = box_containment(box_a, box_b);
      if (c == 1) {
        remove_line(list, b, true);
      } else if (c == -1) {
        // Read at this point because earlier rounds may already have deleted the line that first
        // followed a.
        next_a = a->next;
        remove_line(list, a, true);
        removed = true;
        break;
      }
      b = after;
    }
    a = removed ? next_a : a->next;
  }
}

// Removes the tallest member until at least minimum members are taller than half of it. With
// heights 40, 10, 11, 12 and a minimum of 3, only one exceeds 20, so the 40 goes; then all three
// exceed 6 and stay. Once fewer than minimum remain, the list empties.
void drop_tall_members(const line_candidate* candidates, int32_t* members, int32_t* member_count, int32_t minimum) {
  while (*member_count > 0) {
    int32_t tallest = 0;
    for (int32_t i = 1; i < *member_count; ++i)
      if (height_of(candidates[members[i]]) > height_of(candidates[members[tallest]])) tallest = i;
    const int32_t t = height_of(candidates[members[tallest]]);
    int32_t above = 0;
    for (int32_t i = 0; i < *member_count; ++i) above += height_of(candidates[members[i]]) > t / 2;
    if (above >= minimum) return;
    for (int32_t i = tallest; i + 1 < *member_count; ++i) members[i] = members[i + 1];
    --*member_count;
  }
}

// Collects lines whose bottom edges lie near row r. The first m candidates must be sorted by y1.
// In state, 0 is free, 1 is tried during this call and 2 is used or ruled out. Marking each pick
// keeps members within one entry per candidate. Returns -1 when memory runs out.
int32_t grow_text_line(int32_t r, line_candidate* cands, int32_t m, int32_t n, int32_t* members,
                       int32_t* member_count, int32_t* state, line_list* list, int32_t /*angle*/, int32_t d,
                       int32_t minimum) {
  (void)n;
  // The tolerance grows with the resolution: at 300 it is 6 rows either way.
  const int64_t delta = int64_t{d} * 4 / 200;
  int32_t f = -1, l = -1;
  for (int32_t i = 0; i < m; ++i)
    if (cands[i].y1 >= r - delta && cands[i].y1 <= r + delta) {
      if (f < 0) f = i;
      l = i;
    }
  int32_t result = 0;
  if (f >= 0) {
    const int32_t e = l + 1;
    for (;;) {
      int32_t s = -1;
      for (int32_t i = f; i < e && s < 0; ++i)
        if (state[i] == 0) s = i;
      if (s < 0) break;
      *member_count = 0;
      members[(*member_count)++] = s;
      state[s] = 1;
      // The member array is also the queue: candidates added inside the loop are visited later, so
      // a line spreads from neighbour to neighbour.
      for (int32_t v = 0; v < *member_count; ++v) {
        const line_candidate& c = cands[members[v]];
        for (int32_t k = f; k < e; ++k) {
          if (state[k] != 0) continue;
          const line_candidate& o = cands[k];
          const int64_t lo = std::min(height_of(c), height_of(o)), hi = std::max(height_of(c), height_of(o));
          // Joins two boxes when one is less than twice as tall as the other and their facing
          // edges are closer than three times the smaller height. Heights 20 and 30 allow a gap
          // below 60, while 20 and 40 never join.
          if (hi < 2 * lo && (std::llabs(int64_t{c.x0} - o.x1) < 3 * lo || std::llabs(int64_t{c.x1} - o.x0) < 3 * lo)) {
            members[(*member_count)++] = k;
            state[k] = 1;
          }
        }
      }
      if (*member_count >= minimum) drop_tall_members(cands, members, member_count, minimum);
      // The rejected group keeps state 1, so it cannot seed again in this call and the loop comes
      // to an end.
      if (*member_count < minimum) continue;

      int32_t x0 = cands[members[0]].x0, y0 = cands[members[0]].y0;
      int32_t x1 = cands[members[0]].x1, ymax = cands[members[0]].y1, tallest = 0;
      for (int32_t v = 0; v < *member_count; ++v) {
        const line_candidate& c = cands[members[v]];
        x0 = std::min(x0, c.x0), y0 = std::min(y0, c.y0), x1 = std::max(x1, c.x1), ymax = std::max(ymax, c.y1);
        tallest = std::max(tallest, height_of(c));
      }
      // Picks up parts that reach below the line. For y0 = 100, ymax = 124 and height 25 the
      // margin is 30, so a part may start at rows 94 to 116 and end at rows 125 to 153.
      const int64_t margin = int64_t{tallest} * 6 / 5;
      for (int32_t k = e; k < m && cands[k].y1 <= ymax + margin; ++k) {
        const line_candidate& c = cands[k];
        if (state[k] == 0 && c.x1 >= x0 - margin && c.x0 <= x1 + margin && c.y0 > y0 - margin / 4 &&
            c.y1 < ymax + margin && c.y0 < ymax - margin / 4 && c.y1 > ymax) {
          members[(*member_count)++] = k;
          state[k] = 1;
        }
      }

      text_line* line = new (std::nothrow) text_line{};
      if (line == nullptr) {
        result = -1;
        break;
      }
      for (int32_t v = 0; v < *member_count && result == 0; ++v) {
        const line_candidate& c = cands[members[v]];
        if (insert_member(&line->members, c.index, c.x0, c.y0, c.x1, c.y1) < 0) result = -1;
        // Stays set across calls for other rows, so a candidate joins at most one line per angle.
        state[members[v]] = 2;
      }
      if (result < 0) {
        free_line(line);
        break;
      }
      append_line(list, line);
    }
  }
  // Frees the tried but unused candidates so that another row can use them.
  for (int32_t i = 0; i < m; ++i)
    if (state[i] == 1) state[i] = 0;
  return result;
}

// Turns the candidates so that lines at this angle run horizontally, grows lines row by row, then
// turns lines and candidates back. The candidates come back in a different order, so only their
// index still leads to the component.
int32_t find_text_lines_at_angle(image_record page, line_candidate* cands, int32_t n, line_list* out,
                                 int32_t resolution, int32_t angle) {
  // Undoes the signs left by an earlier angle, since a quarter turn changes which candidates are
  // short.
  for (int32_t i = 0; i < n; ++i) cands[i].pixels = std::abs(cands[i].pixels);
  int32_t w = page.width, h = page.height;
  rotate_candidates(cands, n, &w, &h, angle, 0);
  line_list temporary{};
  std::vector<int32_t> members, state;
  std::vector<std::pair<int32_t, int32_t>> rows;  // count, row
  int32_t result = 0;
  try {
    members.assign(static_cast<size_t>(n), 0);
    state.assign(static_cast<size_t>(n), 0);
    rows.resize(static_cast<size_t>(std::max(h, 0)));
  } catch (const std::bad_alloc&) {
    result = -1;
  }
  if (result == 0) {
    // A negative count marks a short candidate. It also keeps the quotient in the sparse test from
    // ever exceeding 5.
    for (int32_t i = 0; i < n; ++i)
      if (height_of(cands[i]) < kTallCandidate) cands[i].pixels = -cands[i].pixels;
    std::sort(cands, cands + n,
              [](const line_candidate& a, const line_candidate& b) { return compare_line_candidates(a, b) < 0; });
    int32_t m = 0;
    while (m < n && height_of(cands[m]) >= kTallCandidate) ++m;
    for (int32_t y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = {0, y};
    for (int32_t i = 0; i < m; ++i)
      if (cands[i].y1 >= 0 && cands[i].y1 < h) ++rows[static_cast<size_t>(cands[i].y1)].first;
    // Sorting puts the fullest rows first, so the loop below can stop at the first count of zero.
    if (m >= 2)
      std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return compare_row_counts(a.first, a.second, b.first, b.second) < 0;
      });
    const int64_t limit_x = int64_t{page.x_dpi} * 100 / 200, limit_y = int64_t{page.y_dpi} * 100 / 200;
    for (int32_t i = 0; i < n; ++i) {
      const line_candidate& c = cands[i];
      const int64_t ch = height_of(c), cw = width_of(c);
      // Rules out wide boxes with little ink: 100 x 20 with 300 pixels gives 2000 / 300 = 6, which
      // is over 5.
      const bool sparse = c.pixels != 0 && 3 * ch < cw && (ch * cw) / c.pixels > 5;
      // A box touching two opposite page edges is also kept out of the lines.
      const bool spans = (c.y0 == 0 && c.y1 == h - 1) || (c.x0 == 0 && c.x1 == w - 1);
      const bool crossed_h = (angle == 0 || angle == 180) && c.columns_over_3 > 10 && c.y1 - c.y0 > limit_y;
      const bool crossed_v = (angle == 90 || angle == 270) && c.rows_over_3 > 10 && c.x1 - c.x0 > limit_x;
      if (sparse || spans || crossed_h || crossed_v) state[static_cast<size_t>(i)] = 2;
    }
    for (const auto& [count, row] : rows) {
      if (count == 0) break;
      int32_t member_count = 0;
      if ((result = grow_text_line(row, cands, m, n, members.data(), &member_count, state.data(), &temporary, angle,
                                   resolution, kMinLineMembers)) < 0)
        break;
    }
  }
  for (text_line* line = temporary.head; line != nullptr; line = line->next) compute_line_box(line);
  // Must come before the candidates are turned back, because that call swaps w and h again.
  rotate_lines(&temporary, w, h, angle, 1);
  // Lines reach the caller only on success; after a failure out is unchanged and the next call
  // frees the partial result.
  if (result == 0) move_lines(&temporary, out);
  clear_lines(&temporary);
  rotate_candidates(cands, n, &w, &h, angle, 1);
  return result;
}
