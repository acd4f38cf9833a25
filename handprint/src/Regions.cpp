// Hand-print regions: hand blocks grouped along their left and right
// neighbour chains, the regions merged (contained, overlapping, on one line,
// small ones into their nearest large one), tiny and crowded ones dropped,
// unclassified specks inside absorbed; then, in mode 1, line scoring on the
// gap-closed image of each region.
#include <algorithm>
#include <functional>
#include <numeric>

#include "Detector.h"

namespace tarn::handprint {
namespace {

using Blocks = std::vector<block_record>;
using Region = hand_print_region;

// An all-zero box is the marker for a region that was merged or dropped and awaits Compact; the
// score is not looked at.
bool Removed(const Region& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }
// A size for ranking only: sides are differences, so a region one pixel high has extent 0.
long long Extent(const Region& r) { return static_cast<long long>(r.bottom - r.top) * (r.right - r.left); }
// Free pixels between two inclusive ranges: 0..4 and 8..9 give 3, while touching or overlapping
// ranges give 0.
int Gap(int a0, int a1, int b0, int b1) {
  if (b0 > a1) return b0 - a1 - 1;
  if (a0 > b1) return a0 - b1 - 1;
  return 0;
}

// Works directly on the caller's vectors. A block's group is an index into the regions, so
// whatever removes or moves a region must update the groups with it.
class RegionSet {
 public:
  RegionSet(Blocks& b, std::vector<int>& hand, std::vector<Region>& r) : b_(b), hand_(hand), r_(r) {}

  // Closes the holes and renumbers the groups: when region 1 of three is removed, group 2 becomes
  // 1. Blocks still pointing at a removed region get -1.
  void Compact() {
    std::vector<int> index(r_.size(), -1);
    std::vector<Region> kept;
    for (size_t k = 0; k < r_.size(); ++k)
      if (!Removed(r_[k])) {
        index[k] = static_cast<int>(kept.size());
        kept.push_back(r_[k]);
      }
    for (block_record& b : b_)
      if (b.group >= 0 && b.group < static_cast<int>(index.size())) b.group = index[b.group];
    r_ = std::move(kept);
  }

  // Runs a pair loop with `decide(i, j)` returning the region that joins
  // (i or j) or -1, then unites and compacts. True when anything merged.
  template <class Decide>
  bool MergePairs(Decide decide) {
    // Links are only recorded during the pair loop and the boxes stay as they were, so a merge
    // made possible by a grown box needs another call.
    const int n = static_cast<int>(r_.size());
    std::vector<int> link(n);
    std::iota(link.begin(), link.end(), 0);
    auto rep = [&](int k) {
      while (link[k] != k) k = link[k];
      return k;
    };
    bool any = false;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        if (Removed(r_[i]) || Removed(r_[j])) continue;
        const int joiner = decide(i, j);
        if (joiner < 0) continue;
        // The joiner goes to the representative of the other region: if 2 has already joined 0 and
        // 3 now joins 2, then 3 is linked to 0. When the two are the same, the pair is already
        // united.
        const int target = rep(joiner == i ? j : i);
        if (target == joiner) continue;
        for (int k = 0; k < n; ++k)
          if (link[k] == joiner) link[k] = target;
        link[joiner] = target;
        any = true;
      }
    if (!any) return false;
    for (int k = 0; k < n; ++k) {
      const int t = rep(k);
      if (t == k) continue;
      Region& a = r_[t];
      a.left = std::min(a.left, r_[k].left);
      a.top = std::min(a.top, r_[k].top);
      a.right = std::max(a.right, r_[k].right);
      a.bottom = std::max(a.bottom, r_[k].bottom);
    }
    // Groups must be moved to the surviving region before Compact runs, which would otherwise set
    // the blocks of the emptied ones to -1.
    for (int k = 0; k < n; ++k) {
      const int t = rep(k);
      if (t == k) continue;
      r_[k] = Region{};
      for (block_record& b : b_)
        if (b.group == k) b.group = t;
    }
    Compact();
    return true;
  }

  // Shared edges count as inside, and of two equal boxes the first joins the second.
  bool Contained() {
    return MergePairs([&](int i, int j) {
      const Region &a = r_[i], &b = r_[j];
      auto inside = [](const Region& in, const Region& out) {
        return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
      };
      if (inside(a, b)) return i;
      if (inside(b, a)) return j;
      return -1;
    });
  }
  // Needs an overlap of 20 percent of the smaller box. The region of smaller extent joins the
  // other; on a tie the first one does.
  bool Overlapping() {
    return MergePairs([&](int i, int j) {
      if (region_overlap_percent(r_[i], r_[j]) < 20) return -1;
      return Extent(r_[j]) < Extent(r_[i]) ? j : i;
    });
  }
  bool OnLine(int distance) {
    return MergePairs([&](int i, int j) {
      const Region &a = r_[i], &b = r_[j];
      // Rows 100..139 and 110..149 share v = 29 against a height of 40, which gives 72 percent and
      // passes the limit of 60.
      const int v = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      const int m = std::min(a.bottom - a.top + 1, b.bottom - b.top + 1);
      if (v <= 0 || m <= 0 || v * 100 / m < 60) return -1;
      if (Gap(a.left, a.right, b.left, b.right) >= distance) return -1;
      return Extent(r_[j]) < Extent(r_[i]) ? j : i;
    });
  }
  void Small(int small, int reach) {
    // Indices and boxes change with each merge, so targets are searched afresh each round. A
    // merging round leaves fewer regions, so the loop ends.
    for (;;) {
      const int n = static_cast<int>(r_.size());
      std::vector<int> target(n, -1);
      for (int j = 0; j < n; ++j) {
        const Region& s = r_[j];
        // One short side is enough to make a region small, but a target must exceed the limit on
        // both sides, so small regions do not collect each other.
        if (s.right - s.left + 1 >= small && s.bottom - s.top + 1 >= small) continue;
        int best = -1, best_d = 0;
        for (int k = 0; k < n; ++k) {
          const Region& o = r_[k];
          if (k == j || o.right - o.left + 1 <= small || o.bottom - o.top + 1 <= small) continue;
          // Distance is the horizontal gap plus the vertical gap; at equal distance the earlier
          // region is kept.
          const int d = Gap(s.left, s.right, o.left, o.right) + Gap(s.top, s.bottom, o.top, o.bottom);
          if (best < 0 || d < best_d) best = k, best_d = d;
        }
        if (best >= 0 && best_d < reach) target[j] = best;
      }
      const bool merged = MergePairs([&](int i, int j) {
        if (target[j] == i) return j;
        if (target[i] == j) return i;
        return -1;
      });
      if (!merged) return;
    }
  }
  // The predicate sees indices from before compaction, so tables the callers prepared stay valid
  // throughout. Blocks of a dropped region turn into machine print, which sends them to the
  // machine mask.
  void DropWhere(const std::function<bool(int)>& drop) {
    for (size_t k = 0; k < r_.size(); ++k) {
      if (!drop(static_cast<int>(k))) continue;
      r_[k] = Region{};
      for (block_record& b : b_)
        if (b.group == static_cast<int>(k)) {
          b.cls = BLOCK_MACHINE;
          b.group = -1;
        }
    }
    // Blocks that just lost their class leave the hand list, so it keeps matching BLOCK_HAND.
    hand_.erase(std::remove_if(hand_.begin(), hand_.end(), [&](int h) { return b_[h].cls != BLOCK_HAND; }),
                hand_.end());
    Compact();
  }
  void Tiny(int tiny) {
    DropWhere([&](int k) { return r_[k].right - r_[k].left + 1 < tiny || r_[k].bottom - r_[k].top + 1 < tiny; });
  }
  // Absorbed specks are in the hand list and count towards the limit, which is why AbsorbEnclosed
  // comes first.
  void Crowded(int limit) {
    std::vector<int> count(r_.size(), 0);
    for (int h : hand_)
      if (b_[h].group >= 0) ++count[b_[h].group];
    DropWhere([&](int k) { return count[k] > limit; });
  }
  void AbsorbEnclosed() {
    for (int i = 0; i < static_cast<int>(b_.size()); ++i) {
      block_record& b = b_[i];
      // Classes from 10 up are verdicts of the network and stay; the shape classes below can be
      // absorbed.
      if (b.cls >= 10) continue;
      for (size_t k = 0; k < r_.size(); ++k) {
        const Region& r = r_[k];
        if (b.left >= r.left && b.top >= r.top && b.right <= r.right && b.bottom <= r.bottom) {
          b.group = static_cast<int>(k);
          b.cls = BLOCK_HAND;
          hand_.push_back(i);
          break;
        }
      }
    }
  }

 private:
  Blocks& b_;
  std::vector<int>& hand_;
  std::vector<Region>& r_;
};

// Gives every hand block a group shared with the hand blocks reached through its L1 and R1 chains.
// Old ids swallowed by a merge leave gaps in the numbering, which the caller closes.
void Group(Blocks& blocks, const std::vector<int>& hand) {
  std::vector<int> id_map(blocks.size() + 1);
  std::iota(id_map.begin(), id_map.end(), 0);
  int next_id = 0;
  auto walk = [&](int start, int side, auto&& visit) {
    // The visited flag ends a chain whose links lead back to a block already passed. The start
    // block must be flagged beforehand.
    for (int n = blocks[start].neighbours[side]; n >= 0 && blocks[n].cls == BLOCK_HAND && !blocks[n].visited;
         n = blocks[n].neighbours[side]) {
      blocks[n].visited = 1;
      visit(n);
    }
  };
  auto clear = [&] {
    for (int h : hand) blocks[h].visited = 0;
  };
  for (int h : hand) {
    clear();
    int g = blocks[h].group;
    blocks[h].visited = 1;
    // The smallest id wins, but one ungrouped block makes the result -1: ids 2 and 0 give 0, while
    // 2, 0 and -1 lead to a new id that replaces both.
    auto smaller = [&](int n) { g = (g == -1 || blocks[n].group == -1) ? -1 : std::min(g, blocks[n].group); };
    walk(h, L1, smaller);
    walk(h, R1, smaller);
    // The first walk flagged the chain, and without this reset the second would stop at once.
    clear();
    if (g == -1) g = next_id++;
    blocks[h].group = g;
    blocks[h].visited = 1;
    bool merged = false;
    auto join = [&](int n) {
      if (blocks[n].group != g && blocks[n].group != -1) {
        // Blocks outside this chain may hold the old id as well, so it is noted here and replaced
        // in the whole hand list below.
        id_map[blocks[n].group] = g;
        merged = true;
      }
      blocks[n].group = g;
    };
    walk(h, L1, join);
    walk(h, R1, join);
    if (merged) {
      for (int k : hand)
        if (blocks[k].group != -1) blocks[k].group = id_map[blocks[k].group];
      std::iota(id_map.begin(), id_map.end(), 0);
    }
  }
  clear();
}

}  // namespace

// Relative to the smaller box: columns 0..9 and 5..14 over the same ten rows give 50. Boxes
// sharing just an edge column or row count as 0.
int32_t region_overlap_percent(const Region& a, const Region& b) {
  if (a.left >= b.right || b.left >= a.right || a.top >= b.bottom || b.top >= a.bottom) return 0;
  const long long v = static_cast<long long>(std::min(a.right, b.right) - std::max(a.left, b.left) + 1) *
                      (std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1) * 100;
  const long long area_a = static_cast<long long>(a.right - a.left + 1) * (a.bottom - a.top + 1);
  const long long area_b = static_cast<long long>(b.right - b.left + 1) * (b.bottom - b.top + 1);
  return static_cast<int32_t>(v / (area_a < area_b ? area_a : area_b));
}

// Wants more than four busy rows, a width above 0.4 inch (80 pixels at 200 dpi) and a height below
// about 1.43 times the width. The caller must have cleared the marks.
void flag_wide_hand_blocks(Blocks& blocks, int x_dpi) {
  for (block_record& b : blocks)
    if (b.cls == BLOCK_HAND && b.busy_rows > 4 && b.height * 70 < b.width * 100 &&
        b.width > x_dpi * 80 / 200)
      b.mark = 1;
}

// Classes and groups of the blocks change even when `regions` is null, and the masks drawn
// afterwards depend on that. `x` is the resolution in dpi.
int build_hand_print_regions(Blocks& blocks, int mode, Region* regions, int32_t* region_count,
                             int width, int height, int x, bool flagged_mask_given,
                             const detector_parameters& params, std::vector<int16_t>& row_counts,
                             std::vector<int16_t>& column_counts) {
  for (block_record& b : blocks) b.group = -1;
  std::vector<int> hand;
  for (int i = 0; i < static_cast<int>(blocks.size()); ++i)
    if (blocks[i].cls == BLOCK_HAND) hand.push_back(i);
  Group(blocks, hand);

  // Compaction of ids: renumber the ids in use to 0, 1, ... in their order.
  int max_id = -1;
  for (int h : hand) max_id = std::max(max_id, blocks[h].group);
  std::vector<int> used(static_cast<size_t>(max_id + 1), 0), renumber(static_cast<size_t>(max_id + 1), -1);
  for (int h : hand) used[blocks[h].group] = 1;
  int count = 0;
  for (int id = 0; id <= max_id; ++id)
    if (used[id]) renumber[id] = count++;
  for (int h : hand) blocks[h].group = renumber[blocks[h].group];

  // Starts as an inverted box, so the first block sets all four sides.
  std::vector<Region> r(static_cast<size_t>(count), Region{width - 1, height - 1, 0, 0, 0});
  for (int h : hand) {
    Region& g = r[blocks[h].group];
    g.left = std::min(g.left, blocks[h].left);
    g.top = std::min(g.top, blocks[h].top);
    g.right = std::max(g.right, blocks[h].right);
    g.bottom = std::max(g.bottom, blocks[h].bottom);
  }
  RegionSet set(blocks, hand, r);
  // Merging precedes Tiny so that fragments can join a neighbour before size is judged. At 200 dpi
  // the line gap must stay under 100 pixels, the small limit is 25 with a reach of 50, and sides
  // under 20 are dropped.
  set.Contained();
  set.Overlapping();
  set.OnLine(x / 2);
  set.Small(x / 8, x / 4);
  set.Tiny(x / 10);
  for (bool again = true; again;) {
    again = set.Contained();
    // The call stands before `|| again` so that it runs even when an earlier step merged
    // something.
    again = set.Overlapping() || again;
    again = set.OnLine(x / 2) || again;
  }
  set.AbsorbEnclosed();
  set.Crowded(params.max_region_blocks);

  if (regions == nullptr) return 0;
  // A negative capacity counts as 0. Regions beyond the capacity are neither returned nor scored.
  const int n = std::min<int>(std::max(*region_count, 0), static_cast<int>(r.size()));
  *region_count = n;
  for (int j = 0; j < n; ++j) regions[j] = {r[j].left, r[j].top, r[j].right, r[j].bottom, 0};
  if (mode != 1) return 0;

  for (const block_record& b : blocks)
    if (b.cls == BLOCK_HAND && b.mark == 1 && b.group >= 0 && b.group < n) regions[b.group].score = 100;
  const int min_height = x * 40 / 200;
  // Regions less than 0.2 inch high (40 pixels at 200 dpi) lose their score, and their blocks lose
  // the mark, so those return to the plain hand mask.
  for (int j = 0; j < n; ++j)
    if (regions[j].bottom - regions[j].top < min_height) {
      regions[j].score = 0;
      for (block_record& b : blocks)
        if (b.group == j && b.cls == BLOCK_HAND && b.mark == 1) b.mark = 0;
    }
  owned_image a, bimg;
  alloc_bitonal_image(a, width, height, x, x);
  alloc_bitonal_image(bimg, width, height, x, x);
  for (int j = 0; j < n; ++j) {
    // A region that already scored is examined again only for the flagged mask, because more of
    // its blocks may need the mark.
    if (!(regions[j].score == 0 || flagged_mask_given) || regions[j].bottom - regions[j].top < min_height)
      continue;
    std::fill(bimg.pixels.begin(), bimg.pixels.end(), uint8_t{0xFF});
    for (const block_record& b : blocks)
      if (b.group == j) draw_runs_bitonal(bimg.record, *b.component);
    // Ink is read from bimg and added to a, so a bridge just painted cannot start another one.
    copy_image_pixels(a.record, bimg.record);
    auto ink = [&](int c, int row) { return (bimg.rows[row][c >> 3] & (0x80 >> (c & 7))) == 0; };
    auto set_ink = [&](int c, int row) { a.rows[row][c >> 3] &= static_cast<uint8_t>(~(0x80 >> (c & 7))); };
    // The tests reach one pixel back and two ahead; these limits keep them inside the page.
    for (int row = 1; row <= height - 3; ++row)
      for (int c = 1; c <= width - 3; ++c) {
        if (!ink(c, row)) continue;
        // Closes one-pixel gaps: ink at columns 10 and 12 of a row fills column 11. The next two
        // lines do the same diagonally and downwards.
        if (ink(c + 2, row - 1) || ink(c + 2, row) || ink(c + 2, row + 1)) set_ink(c + 1, row);
        if (ink(c + 2, row + 1) || ink(c + 2, row + 2) || ink(c + 1, row + 2)) set_ink(c + 1, row + 1);
        if (ink(c - 1, row + 2) || ink(c, row + 2) || ink(c + 1, row + 2)) set_ink(c, row + 1);
      }
    run_list runs;
    std::vector<component_record> comps;
    extract_runs(a.record, runs);
    label_components(runs, width, height, comps);
    for (const component_record& c : comps) {
      const int w = c.right - c.left + 1, h = c.bottom - c.top + 1;
      count_crossings(c, a.record, row_counts.data(), column_counts.data());
      int busy = 0;
      for (int y = c.top; y <= c.bottom; ++y) busy += row_counts[y] > params.many_crossings;
      // The limits of flag_wide_hand_blocks, applied to joined ink: letters too narrow alone can
      // pass once bridged into a word.
      if (!(busy > 4 && h * 70 < w * 100 && w > x * 80 / 200)) continue;
      regions[j].score = 100;
      // Without a flagged mask one hit settles the score; with one, the remaining components must
      // still mark their blocks.
      if (!flagged_mask_given) break;
      for (block_record& b : blocks)
        if (b.group == j && b.left < c.right && c.left < b.right && b.top < c.bottom && c.top < b.bottom &&
            runs_touch(*b.component, c))
          b.mark = 1;
    }
  }
  return 0;
}

}  // namespace tarn::handprint
