// Neighbourhood relabelling: every block finds its nearest blocks left,
// right, up and down through the label map, then a fixed schedule of rules
// gives unclassified, uncertain or isolated blocks the class of their line.
// Rules read `cls` and write `mark`; after every pass `cls` = `mark`.
#include <algorithm>

#include "Detector.h"

namespace tarn::handprint {
namespace {

using Blocks = std::vector<block_record>;

// Codes above 10 count as settled and can be handed on to other blocks. Codes 1 to 3 and 10 are
// open to change, and 4 to 9 or anything below 1 satisfies none of the three tests.
bool Classified(int c) { return c > 10; }
bool Unclassified(int c) { return c >= 1 && c <= 3; }
bool Loose(int c) { return Unclassified(c) || c == 10; }

// An index of -1 means no neighbour. The huge default gap travels with it, so check the index
// before using the gap or the overlap.
struct Found {
  int index = -1, gap = 999999, overlap = 0;
};

// Holds references, so the blocks and the map must outlive it. The map is row-major, w_ entries
// per row, and its values are indexes into the same block vector.
class Search {
 public:
  Search(Blocks& b, int w, int h, const std::vector<int32_t>& map) : b_(b), w_(w), h_(h), map_(map) {}

  // dir: 0 left, 1 right, 2 up, 3 down.
  Found Find(int self, int dir, int distance, int excluded, bool relaxed) const {
    const block_record& s = b_[self];
    int cand[3] = {-1, -1, -1}, gap[3] = {0, 0, 0};
    // Three parallel scan lines run at the near edge, middle and far edge of the block, so a
    // neighbour that meets only part of its side is still seen. Each line keeps the first foreign
    // block it hits.
    for (int line = 0; line < 3; ++line) {
      if (dir < 2) {
        const int y = line == 0 ? s.top : line == 1 ? (s.top + s.bottom) / 2 : s.bottom;
        // Scanning starts at the block's centre, not at its edge, so `distance` includes half the
        // block. Blocks that reach into this one's box are met too, and their gap comes out
        // negative.
        const int cx = (s.left + s.right) / 2;
        const int step = dir == 0 ? -1 : 1;
        const int end = dir == 0 ? std::max(0, cx - distance) : std::min(w_ - 1, cx + distance);
        for (int x = cx; dir == 0 ? x >= end : x <= end; x += step) {
          const int32_t v = map_[static_cast<size_t>(y) * w_ + x];
          if (v == kNoBlock || v == self || v == excluded) continue;
          cand[line] = v;
          gap[line] = dir == 0 ? s.left - b_[v].right : b_[v].left - s.right;
          break;
        }
      } else {
        const int x = line == 0 ? s.left : line == 1 ? (s.left + s.right) / 2 : s.right;
        const int cy = (s.top + s.bottom) / 2;
        const int step = dir == 2 ? -1 : 1;
        const int end = dir == 2 ? std::max(0, cy - distance) : std::min(h_ - 1, cy + distance);
        for (int y = cy; dir == 2 ? y >= end : y <= end; y += step) {
          const int32_t v = map_[static_cast<size_t>(y) * w_ + x];
          if (v == kNoBlock || v == self || v == excluded) continue;
          cand[line] = v;
          gap[line] = dir == 2 ? s.top - b_[v].bottom : b_[v].top - s.bottom;
          break;
        }
      }
    }
    const bool horizontal = dir < 2;
    const int size = horizontal ? s.height : s.width;
    Found f;
    // Candidates must be of comparable size: for a block 30 high the first round accepts heights
    // 10 to 90. Only a relaxed search that found nothing goes on to the second round, which
    // accepts 3 to 300.
    for (int factor : {3, 10}) {
      for (int k = 0; k < 3; ++k) {
        if (cand[k] < 0) continue;
        const int cs = horizontal ? b_[cand[k]].height : b_[cand[k]].width;
        if (cs < size / factor || cs > factor * size) continue;
        // The smallest gap wins, so a candidate reaching into the block's box beats one beside it.
        // On a tie the earlier scan line keeps its hit.
        if (f.index < 0 || gap[k] < f.gap) {
          f.index = cand[k];
          f.gap = gap[k];
        }
      }
      if (f.index >= 0 || !relaxed) break;
    }
    if (f.index < 0) return Found{};
    const block_record& n = b_[f.index];
    // Overlap is the shared extent as a percentage of the smaller block. Spans 10 to 30 and 20 to
    // 60 share 10; if the smaller height is 20, the result is 50. Disjoint spans give 0.
    const int v = horizontal ? std::min(s.bottom, n.bottom) - std::max(s.top, n.top)
                             : std::min(s.right, n.right) - std::max(s.left, n.left);
    const int m = horizontal ? std::min(s.height, n.height) : std::min(s.width, n.width);
    f.overlap = v > 0 && m > 0 ? v * 100 / m : 0;
    return f;
  }

 private:
  Blocks& b_;
  int w_, h_;
  const std::vector<int32_t>& map_;
};

class Rules {
 public:
  explicit Rules(Blocks& b) : b_(b) {}
  // Tells the caller's cycle that some rule wrote. Nothing in this class clears it, whereas
  // `pass_wrote_` restarts with each pass.
  bool changed = false;

  int Nb(int i, int k) const { return b_[i].neighbours[k]; }
  int Cls(int i) const { return b_[i].cls; }
  // Counts as a change even if the class is the one already held. Rules must therefore check that
  // the new class differs, or the loops that wait for a pass without writes would not end.
  void Set(int i, int c) {
    b_[i].mark = c;
    changed = true;
    pass_wrote_ = true;
  }
  void EndPass() {
    for (block_record& b : b_) b.cls = b.mark;
  }
  template <class F>
  void OnePass(F rule) {
    // Within a pass every block sees the classes from before it, so the result does not depend on
    // block order except where two writes hit the same block; then the later one stays.
    pass_wrote_ = false;
    for (int i = 0; i < static_cast<int>(b_.size()); ++i) rule(i);
    EndPass();
  }
  template <class F>
  void Repeat(F rule) {
    do OnePass(rule);
    while (pass_wrote_);
  }

  // Rule 1.
  void BetweenPair(int lo, int hi, int factor) {
    // Both direct neighbours must be different blocks of one settled class, each overlapping by
    // more than 50 percent. The height limit keeps large blocks out: with factor 2 and neighbours
    // 20 high, a block of 39 is changed and one of 40 is not.
    OnePass([&](int i) {
      const int c0 = Cls(i), l = Nb(i, L1), r = Nb(i, R1);
      if (c0 < lo || c0 > hi || l < 0 || r < 0 || l == r) return;
      const int c = Cls(l);
      if (Cls(r) != c || !Classified(c) || c == c0) return;
      if (b_[i].overlaps[L1] <= 50 || b_[i].overlaps[R1] <= 50) return;
      if (b_[i].height < factor * b_[l].height && b_[i].height < factor * b_[r].height) Set(i, c);
    });
  }
  // Rule 2.
  void LineEndBlock() {
    // Handles a block with a direct neighbour on one side only. The second-neighbour search
    // reaches further and accepts more sizes, so it may still find a block on the open side; that
    // one must then agree with the class to be copied.
    OnePass([&](int i) {
      if (!Unclassified(Cls(i))) return;
      const int l = Nb(i, L1), r = Nb(i, R1);
      if (l >= 0 && r < 0) {
        const int c = Cls(l), o = Nb(i, R2);
        if (Classified(c) && (o < 0 || Cls(o) == c)) Set(i, c);
      } else if (r >= 0 && l < 0) {
        const int c = Cls(r), o = Nb(i, L2);
        if (Classified(c) && (o < 0 || Cls(o) == c)) Set(i, c);
      }
    });
  }
  // Rule 3.
  void LineEndByChain(int key) {
    // Applies to blocks that already have a settled class, so it asks for more evidence than the
    // rule before: two successive blocks on the inner side must share the other class.
    OnePass([&](int i) {
      if (Cls(i) != key) return;
      const int l = Nb(i, L1), r = Nb(i, R1);
      int n, nn, o;
      if (l >= 0 && r < 0) {
        n = l, nn = Nb(l, L1), o = Nb(i, R2);
      } else if (r >= 0 && l < 0) {
        n = r, nn = Nb(r, R1), o = Nb(i, L2);
      } else {
        return;
      }
      const int c = Cls(n);
      if (nn >= 0 && Cls(nn) == c && Classified(c) && c != key && (o < 0 || Cls(o) == c)) Set(i, c);
    });
  }
  // Rules 4, 5 and 6 share their shape: which classes the block and its R1
  // may have, and which c is wanted.
  template <class Own, class Want>
  void PairRule(Own own, Want want) {
    // Changes the block and its right neighbour together. With c as the surrounding class, the
    // accepted patterns are c c [i r] c and c [i r] c c. It repeats because a converted pair can
    // be the support that the next pair needs.
    Repeat([&](int i) {
      const int l = Nb(i, L1), r = Nb(i, R1);
      if (l < 0 || r < 0 || !own(Cls(i), Cls(r))) return;
      const int c = Cls(l);
      if (!want(c, Cls(i), Cls(r))) return;
      const int rr = Nb(r, R1);
      if (rr < 0) return;
      const int ll = Nb(l, L1), rrr = Nb(rr, R1);
      if (ll >= 0 && Cls(ll) == c && Cls(rr) == c) {
        Set(i, c);
        Set(r, c);
      }
      // Both patterns may hold at once; the second then writes the same class again, which does no
      // harm.
      if (rrr >= 0 && Cls(rr) == c && Cls(rrr) == c) {
        Set(i, c);
        Set(r, c);
      }
    });
  }
  // Rule 7.
  void LastPair(int key) {
    // Corrects two `key` blocks at the end of a line when three successive blocks beside them
    // agree on another class. In the first branch i and r end the line on the right; in the second
    // l and i start it on the left. The outer block must have neither a first nor a second
    // neighbour on its open side.
    OnePass([&](int i) {
      const int l = Nb(i, L1), r = Nb(i, R1);
      if (Cls(i) != key || l < 0 || r < 0) return;
      const int c = Cls(l);
      if (!Classified(c)) return;
      if (c != key && Cls(r) == key) {
        const int ll = Nb(l, L1), lll = ll >= 0 ? Nb(ll, L1) : -1;
        if (ll >= 0 && lll >= 0 && Cls(ll) == c && Cls(lll) == c && Nb(r, R1) < 0 && Nb(r, R2) < 0) {
          Set(i, c);
          Set(r, c);
        }
      } else if (c == key) {
        const int c2 = Cls(r);
        if (!Classified(c2) || c2 == key) return;
        const int rr = Nb(r, R1), rrr = rr >= 0 ? Nb(rr, R1) : -1;
        if (Nb(l, L1) < 0 && Nb(l, L2) < 0 && rr >= 0 && rrr >= 0 && Cls(rr) == c2 && Cls(rrr) == c2) {
          Set(i, c2);
          Set(l, c2);
        }
      }
    });
  }
  // Rule 8.
  void UnclassifiedTriple() {
    // Works from the middle block of three unclassified ones. Its second neighbours on either side
    // must both exist and share a settled class, which all three then take.
    OnePass([&](int i) {
      const int l = Nb(i, L1), l2 = Nb(i, L2), r = Nb(i, R1), r2 = Nb(i, R2);
      if (!Unclassified(Cls(i)) || l < 0 || l2 < 0 || r < 0 || r2 < 0) return;
      if (!Unclassified(Cls(l)) || !Unclassified(Cls(r))) return;
      const int c = Cls(l2);
      if (!Classified(c) || Cls(r2) != c) return;
      Set(i, c);
      Set(l, c);
      Set(r, c);
    });
  }
  // Rule 9.
  void AgreeingNeighbours(int lo, int hi, int percent, bool strict) {
    // Neighbour classes are combined with OR, so a mix such as 16 and 32 gives 48, or 16 and 2
    // gives 18, and neither is accepted. As called here, a changed block leaves the lo to hi
    // range, which lets the repetition stop.
    Repeat([&](int i) {
      const int c0 = Cls(i);
      if (c0 < lo || c0 > hi) return;
      const block_record& s = b_[i];
      auto gather = [&](int k0, int k1, int k2, int k3, bool heights) {
        int v = 0;
        bool any = false;
        for (int k : {k0, k1, k2, k3}) {
          const int n = s.neighbours[k];
          if (n < 0) continue;
          any = true;
          // In strict mode a neighbour counts only if the block is small against it: at 200
          // percent, a block of 30 beside one of 20 passes because 30 < 40. Otherwise `percent`
          // has no effect.
          if (strict) {
            const int own = heights ? s.height : s.width;
            const int other = heights ? b_[n].height : b_[n].width;
            if (!(own < percent * other / 100) || s.overlaps[k] < 50) continue;
          }
          v |= Cls(n);
        }
        // -1 means no neighbour at all, while 0 can mean that each one was filtered out. Only -1
        // sends the rule on to the vertical neighbours.
        return any ? v : -1;
      };
      int v = gather(L1, L2, R1, R2, true);
      if (v < 0) v = gather(U1, U2, D1, D2, false);
      if ((v == 16 || v == 32) && v != c0) Set(i, v);
    });
  }
  // Rule 10.
  void BetweenFarPair(int lo, int hi) {
    OnePass([&](int i) {
      const int c0 = Cls(i);
      if (c0 < lo || c0 > hi) return;
      const block_record& s = b_[i];
      auto test = [&](int a, int b, bool heights) {
        if (a < 0 || b < 0 || a == b) return false;
        const int c = Cls(a);
        if (Cls(b) != c || !Classified(c) || c == c0) return false;
        const int own = heights ? s.height : s.width;
        const int sa = heights ? b_[a].height : b_[a].width;
        const int sb = heights ? b_[b].height : b_[b].width;
        // The block must be less than half the size of both partners; a size of 10 needs partners
        // of at least 21.
        if (own * 2 < sa && own * 2 < sb) {
          Set(i, c);
          return true;
        }
        return false;
      };
      // Used only when both direct neighbours on an axis are absent and both far ones exist. Once
      // the horizontal pair qualifies, a failed test does not fall back to the vertical pair.
      if (s.neighbours[L1] < 0 && s.neighbours[R1] < 0 && s.neighbours[L2] >= 0 && s.neighbours[R2] >= 0) {
        test(s.neighbours[L2], s.neighbours[R2], true);
      } else if (s.neighbours[U1] < 0 && s.neighbours[D1] < 0 && s.neighbours[U2] >= 0 &&
                 s.neighbours[D2] >= 0) {
        test(s.neighbours[U2], s.neighbours[D2], false);
      }
    });
  }
  // Rule 11.
  int FollowRight(int start, int wanted, int max_height, int end_value, int& steps) {
    // Follows R1 links until a block of the wanted class appears, then gives that class to every
    // block passed as the recursion unwinds. A failure anywhere returns 0 and nothing is written.
    // The count of 100 bounds the depth and also ends a walk through links that form a circle.
    ++steps;
    // Running off the line's end yields `end_value`, so the caller decides whether that counts as
    // success.
    if (start < 0) return steps < 100 ? end_value : 0;
    if (steps >= 100) return 0;
    const block_record& s = b_[start];
    if (s.height > max_height) return 0;
    if (s.neighbours[R1] >= 0 && s.overlaps[R1] <= 50) return 0;
    if (Cls(start) == wanted) return 1;
    if (FollowRight(s.neighbours[R1], wanted, max_height, end_value, steps) == 1) {
      Set(start, wanted);
      return 1;
    }
    return 0;
  }
  // Rule 12.
  void Bridge(int max_height, int variant) {
    // Variant 0 needs a machine block on the left and another reached on the right. Variant 1
    // needs no left neighbour and a machine block on the right. Variant 2 is like 0 but also
    // accepts the end of the line on the right.
    OnePass([&](int i) {
      const block_record& s = b_[i];
      if (Cls(i) == BLOCK_MACHINE || s.height > max_height) return;
      const int l = s.neighbours[L1];
      if (variant == 1) {
        if (l >= 0) return;
      } else {
        if (l < 0 || s.overlaps[L1] <= 50 || Cls(l) != BLOCK_MACHINE || b_[l].height > max_height)
          return;
      }
      int steps = 0;
      if (FollowRight(s.neighbours[R1], BLOCK_MACHINE, max_height, variant == 2 ? 1 : 0, steps) == 1)
        Set(i, BLOCK_MACHINE);
    });
  }

 private:
  Blocks& b_;
  bool pass_wrote_ = false;
};

}  // namespace

void relabel_blocks_by_context(Blocks& blocks, int width, int height,
                               const std::vector<int32_t>& label_map, int x_dpi) {
  Search search(blocks, width, height, label_map);
  for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
    block_record& b = blocks[i];
    // Reach grows with the block: 40 wide and 20 high gives d = 20 + 40 = 60 and e = 20 + 80 =
    // 100. The half width makes up for scanning from the centre, and 30 is the floor for tiny
    // blocks.
    const int d = std::max(30, b.width / 2 + 2 * b.height);
    const int e = std::max(30, b.width / 2 + 4 * b.height);
    const int f = std::max(30, b.height / 2 + 4 * b.width);
    Found found[8];
    // The four direct neighbours must come first, because their indexes are what the second
    // searches skip. Only geometry and the map matter here, so the links stay valid while classes
    // change.
    found[L1] = search.Find(i, 0, d, -1, false);
    found[R1] = search.Find(i, 1, d, -1, false);
    found[U1] = search.Find(i, 2, f, -1, false);
    found[D1] = search.Find(i, 3, f, -1, false);
    found[L2] = search.Find(i, 0, e, found[L1].index, true);
    found[R2] = search.Find(i, 1, e, found[R1].index, true);
    found[U2] = search.Find(i, 2, f, found[U1].index, true);
    found[D2] = search.Find(i, 3, f, found[D1].index, true);
    for (int k = 0; k < 8; ++k) {
      b.neighbours[k] = found[k].index;
      b.gaps[k] = found[k].gap;
      b.overlaps[k] = found[k].overlap;
    }
  }
  // Needed before any rule runs: the end of a pass copies every `mark`, including those no rule
  // wrote.
  for (block_record& b : blocks) b.mark = b.cls;

  Rules rules(blocks);
  auto own4 = [](int a, int r) { return Loose(a) && Loose(r); };
  auto want4 = [](int c, int, int) { return Classified(c); };
  long long cycles = 0;
  do {
    // Rules can turn 32 into 16 and back, so a quiet cycle is not guaranteed. The counter ends the
    // loop after at most one cycle more than there are blocks.
    rules.changed = false;
    rules.BetweenPair(1, 3, 2);
    rules.BetweenPair(32, 32, 3);
    rules.BetweenPair(16, 16, 2);
    rules.LineEndBlock();
    rules.LineEndByChain(32);
    rules.LineEndByChain(16);
    rules.PairRule(own4, want4);
    for (int key : {32, 16})
      rules.PairRule([key](int a, int r) { return a == key && r == key; },
                     [key](int c, int, int) { return Classified(c) && c != key; });
    for (int key : {32, 16})
      rules.PairRule([key](int a, int r) { return (Loose(a) || a == key) && (Loose(r) || r == key); },
                     [](int c, int a, int r) { return Classified(c) && c != a && c != r; });
    rules.LastPair(32);
    rules.LastPair(16);
    rules.UnclassifiedTriple();
    rules.AgreeingNeighbours(1, 3, 100, false);
    ++cycles;
  } while (rules.changed && cycles <= static_cast<long long>(blocks.size()));

  // These steps stay outside the loop, so the class flips they make cannot set off another round
  // of the rules above.
  rules.UnclassifiedTriple();
  rules.AgreeingNeighbours(1, 3, 100, false);
  rules.BetweenFarPair(32, 32);
  rules.BetweenFarPair(16, 16);
  rules.AgreeingNeighbours(32, 32, 200, true);
  rules.AgreeingNeighbours(16, 16, 150, true);
  // The height limit scales with resolution and is tried tighter first: at 300 dpi it is 37, then
  // 42.
  for (int divisor : {8, 7})
    for (int variant : {0, 1, 2}) rules.Bridge(x_dpi / divisor, variant);
}

}  // namespace tarn::handprint
