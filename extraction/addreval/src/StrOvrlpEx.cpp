// The string overlap scorer (see StrOvrlpEx.h).
#include "tarn/StrOvrlpEx.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "tarn/RivoException.h"

namespace Tarn {

namespace {

// Characters of the alphabet, one query mask each.
constexpr size_t kAlphabet = 256;

// The trailing parentheses in the new expression are what zero the block. The nothrow form returns
// null on failure, which lets callers see a RivoException instead of std::bad_alloc.
template <typename T>
std::unique_ptr<T[]> AllocateZeroed(size_t count) {
  std::unique_ptr<T[]> block(new (std::nothrow) T[count]());
  if (!block) throw Rivo1::RivoException(Rivo1::kRivoErrorAllocation);
  return block;
}

// The byte the scorer compares: the character itself, or the low byte of a
// wide character.
inline unsigned char LowByte(char c) { return static_cast<unsigned char>(c); }
// Wide characters that share a low byte compare as equal: U+0161 is reduced to 0x61, the same byte
// as the letter a.
inline unsigned char LowByte(wchar_t c) { return static_cast<unsigned char>(static_cast<uint32_t>(c) & 0xFF); }

// Frames the first `limit` characters of the text (at most) with the begin
// and end characters, folded to lower case when asked, and ends the buffer
// with a 0; answers the framed length.
template <typename Char>
int32_t FrameText(unsigned long len, const Char* text, unsigned long limit, bool ignoreCase, unsigned char begin,
                  unsigned char end, unsigned char* buffer) {
  // A longer text is cut without notice and still gets its end character. The text "ab" becomes
  // begin, a, b, end and 0, and the answer is 4 because the closing 0 is not counted. The buffer
  // therefore needs limit + 3 bytes.
  const unsigned long n = std::min(len, limit);
  buffer[0] = begin;
  if (ignoreCase) {
    for (unsigned long i = 0; i < n; ++i) buffer[i + 1] = static_cast<unsigned char>(std::tolower(LowByte(text[i])));
  } else {
    for (unsigned long i = 0; i < n; ++i) buffer[i + 1] = LowByte(text[i]);
  }
  buffer[n + 1] = end;
  buffer[n + 2] = 0;
  return static_cast<int32_t>(n + 2);
}

// Highest score first; equal scores keep their order. The lists are short
// (at most one cluster per chain id), so an insertion sort serves.
void SortByScore(_clustEx* first, int count) {
  for (int i = 1; i < count; ++i) {
    const _clustEx item = first[i];
    int j = i;
    for (; j > 0 && first[j - 1].score < item.score; --j) first[j] = first[j - 1];
    first[j] = item;
  }
}

}  // namespace

StrOvrlpEx::StrOvrlpEx() { InitArrays(); }

StrOvrlpEx::~StrOvrlpEx() { Clear(); }

// Copies the settings only; the arrays and any prepared query stay this object's own. Such a query
// keeps its old framing and folding until it is prepared again, while the next candidate is framed
// with the copied values.
StrOvrlpEx& StrOvrlpEx::operator=(const StrOvrlpEx& other) {
  if (this == &other) return *this;
  PrmAlfa = other.PrmAlfa;
  PrmBase = other.PrmBase;
  PrmBase2 = other.PrmBase2;
  PrmBegin = other.PrmBegin;
  PrmEnd = other.PrmEnd;
  PrmEndLen = other.PrmEndLen;
  PrmInsert = other.PrmInsert;
  PrmDelete = other.PrmDelete;
  PrmTranspose = other.PrmTranspose;
  PrmSubstitution = other.PrmSubstitution;
  PrmJoinClust = other.PrmJoinClust;
  PrmJoin2Clust = other.PrmJoin2Clust;
  PrmSubstDelete = other.PrmSubstDelete;
  PrmSubstInsert = other.PrmSubstInsert;
  PrmJoinLen = other.PrmJoinLen;
  IgnoreCase = other.IgnoreCase;
  StrBeginChar = other.StrBeginChar;
  StrEndChar = other.StrEndChar;
  WordDelim = other.WordDelim;
  WildCard = other.WildCard;
  return *this;
}

// Can be called repeatedly. If an allocation throws, ArraysReady stays false and the blocks
// already obtained are kept, so the next call allocates only what is still absent.
void StrOvrlpEx::InitArrays() {
  if (ArraysReady) return;
  if (!queryMasks_) queryMasks_ = AllocateZeroed<uint64_t>(kAlphabet);
  if (!cells_) cells_ = AllocateZeroed<Cell>(static_cast<size_t>(kCapacity) * kRowWidth);
  if (!clusterTable_) clusterTable_ = AllocateZeroed<_clustEx>(static_cast<size_t>(kCapacity) * kCapacity);
  if (!chainToCluster_) {
    // No chain has a cluster between comparisons: each restores the entries
    // of the chain ids it handed out.
    chainToCluster_ = AllocateZeroed<int16_t>(kCapacity);
    // The mark is -1 because 0 is a valid index into the cluster table.
    std::fill_n(chainToCluster_.get(), kCapacity, int16_t{-1});
  }
  // A match scan writes each cell of equal characters once, and there are
  // fewer than kCapacity x kCapacity of them.
  if (!written_) written_ = AllocateZeroed<uint16_t>(static_cast<size_t>(kCapacity) * kCapacity);
  // A query length of 0 agrees with the zeroed masks: the next PrepareQuery then has no old bits
  // to clear.
  writtenCount_ = 0;
  std::memset(queryBuf_, 0, sizeof queryBuf_);
  std::memset(candBuf_, 0, sizeof candBuf_);
  queryLen_ = 0;
  candLen_ = 0;
  ArraysReady = true;
}

// Both flags go down with the arrays, so the next use allocates again and needs its query text
// again.
void StrOvrlpEx::Clear() {
  queryMasks_.reset();
  cells_.reset();
  clusterTable_.reset();
  chainToCluster_.reset();
  written_.reset();
  writtenCount_ = 0;
  ArraysReady = false;
  QueryReady = false;
}

// A null or empty text answers false and leaves an earlier query in force. A long text is accepted
// here and cut when framed, whereas the wide overload refuses kBufferSize characters or more.
bool StrOvrlpEx::InitQuery(unsigned long len, char* text) {
  if (text == nullptr || len == 0) return false;
  if (!ArraysReady) InitArrays();
  return PrepareQuery(len, text);
}

bool StrOvrlpEx::InitQuery(unsigned long len, wchar_t* text) {
  if (text == nullptr || len == 0 || len >= kBufferSize) return false;
  if (!ArraysReady) InitArrays();
  return PrepareQuery(len, text);
}

template <typename Char>
bool StrOvrlpEx::PrepareQuery(unsigned long len, const Char* text) {
  uint64_t* masks = queryMasks_.get();
  // Only the masks of the previous query's characters are set.
  for (int q = 0; q < queryLen_; ++q) masks[queryBuf_[q]] = 0;
  // The old masks must be cleared before this call, because it overwrites queryBuf_, the record of
  // which masks were set.
  queryLen_ = FrameText(len, text, kCapacity - 3u, IgnoreCase, StrBeginChar, StrEndChar, queryBuf_);
  // Each query position owns one bit, so the framed length must not exceed 64. For the query "aba"
  // framed by other characters, the mask of a has bits 1 and 3 set, which is 10.
  for (int q = 0; q < queryLen_; ++q) masks[queryBuf_[q]] |= uint64_t{1} << q;
  // Decides which of the two passes Compare runs. A later change of WildCard does not update this
  // flag until a query is prepared again.
  QueryHasWildCard = masks[WildCard] != 0;
  QueryReady = true;
  return true;
}

// One comparison's chaining: the parameters, the lengths and the counters
// as plain values of its own, so that they stay in registers (a store to a
// 16-bit cell could otherwise be the object's own 16-bit parameter, and every
// cell written would force them to be read again).
struct StrOvrlpEx::Scan {
  static constexpr ptrdiff_t kStep = kRowWidth;  // one step back is one row back

  int base, begin, end, insert, del, transpose, substitution, substDelete, substInsert;
  int queryLen, candLen, minLen, maxLen, endSpan;
  Cell* cells;
  _clustEx* table;
  int16_t* chainToCluster;
  // Ids start at 1 because a zeroed cell, not yet visited, carries chain 0.
  int nextChain = 1;
  int clusterCount = 0;

  // With framed lengths 6 and 9 the band is diagonals 6, 7 and 8. With equal lengths it is empty.
  bool InBand(int d) const { return minLen <= d && d < maxLen; }
  // The extra column lets a visit on diagonal 0 read its neighbour at d - 1 without leaving the
  // row.
  Cell& At(int d, int k) const { return cells[static_cast<ptrdiff_t>(k) * kStep + d + 1]; }

  // Seeds the cell of query index q and candidate index i with the value
  // and its begin and end bonuses.
  Cell& Seed(int q, int i, int16_t value) const {
    // Adding queryLen - 1 keeps the diagonal from going negative. With a framed query length of 5,
    // query index 1 and candidate index 3 give diagonal 6 and step 1.
    const int d = i - q + queryLen - 1;
    const int k = std::min(i, q);
    int16_t score = value;
    // Index 0 is the begin character, so this bonus goes to the first real character when it
    // matches the first real character of the other text.
    if (k == 1 && d == queryLen - 1) score = static_cast<int16_t>(score + begin);
    // On this diagonal both texts end together. With minLen 10 and endSpan 2, steps 7 and 8 get
    // the bonus: the last two real characters, without the end character at step 9.
    if (d == candLen - 1 && minLen - endSpan - 1 <= k && k < minLen - 1) score = static_cast<int16_t>(score + end);
    Cell& cell = At(d, k);
    cell.score = score;
    return cell;
  }

  // The cluster begins as a single point with score 0, and the caller fills in the score.
  // Diagonals and steps are stored in 8 bits, so they have to stay below 256.
  void RegisterCluster(uint16_t chain, int startD, int startK) {
    chainToCluster[chain] = static_cast<int16_t>(clusterCount);
    _clustEx& cluster = table[clusterCount];
    cluster.startDiag = static_cast<uint8_t>(startD);
    cluster.startStep = static_cast<uint8_t>(startK);
    cluster.endDiag = static_cast<uint8_t>(startD);
    cluster.endStep = static_cast<uint8_t>(startK);
    cluster.score = 0;
    ++clusterCount;
  }

  // The cell rule; false when the visit loop has to stop. The cells it reads
  // lie at fixed offsets from the cell.
  template <bool kMatchScan>
  __attribute__((always_inline)) bool Visit(int d, int k, Cell& cell) {
    const int16_t s = cell.score;
    // Step 0 has no earlier step to extend, so it opens a chain. Only a chain in the band gets its
    // cluster at once; others get one when a later cell extends them.
    if (k == 0) {
      if (nextChain >= kCapacity) return false;
      const uint16_t id = static_cast<uint16_t>(nextChain);
      if (InBand(d)) {
        RegisterCluster(id, d, 0);
        table[clusterCount - 1].score = s;
      }
      cell.chain = id;
      ++nextChain;
      return true;
    }

    const Cell* at = &cell;
    int16_t best = s;
    bool haveChain = false;
    uint16_t chain = 0;
    int originD = 0, originK = 0;
    auto take = [&](const Cell& from, int value, int fromD, int fromK) {
      best = static_cast<int16_t>(value);
      chain = from.chain;
      haveChain = true;
      originD = fromD;
      originK = fromK;
    };
    // The first neighbour is taken whenever it is set, each later one only
    // when it does better.
    const Cell& same1 = at[-kStep];
    const Cell& up1 = at[-kStep + 1];
    const Cell& down1 = at[-kStep - 1];
    // With s 10, a same1 score of 20 gives 30. An up1 score of 25 less a del of 6 gives 29, so the
    // chain of same1 is kept.
    if (same1.score != 0) take(same1, s + same1.score, d, k - 1);
    if (up1.score != 0 && s + up1.score - del > best) take(up1, s + up1.score - del, d + 1, k - 1);
    if (down1.score != 0 && s + down1.score - insert > best) take(down1, s + down1.score - insert, d - 1, k - 1);
    // At step 1 these reads would fall before the first row. The step jumped over is credited with
    // base and then charged: s 10, base 10, a same2 score of 20 and a substitution penalty of 12
    // give 28.
    if (k >= 2) {
      const Cell& same2 = at[-2 * kStep];
      const Cell& up2 = at[-2 * kStep + 1];
      const Cell& down2 = at[-2 * kStep - 1];
      const int skip = s + base;
      if (same2.score != 0 && skip + same2.score - substitution > best)
        take(same2, skip + same2.score - substitution, d, k - 2);
      if (up2.score != 0 && skip + up2.score - substDelete > best)
        take(up2, skip + up2.score - substDelete, d + 1, k - 2);
      if (down2.score != 0 && skip + down2.score - substInsert > best)
        take(down2, skip + down2.score - substInsert, d - 1, k - 2);
    }
    // Step 1 has no cell two steps back, so the jump is scored without one and the cheapest of the
    // three penalties wins. It raises best only, which is written to the cell only if a neighbour
    // also supplied a chain.
    if (k == 1 && InBand(d)) {
      const int skip = std::max({s + base - substitution, s + base - substDelete, s + base - substInsert});
      best = static_cast<int16_t>(std::max<int>(best, skip));
    }
    if (kMatchScan && k == 2 && InBand(d)) {
      // Steps 0 and 1 of the neighbouring diagonals.
      const Cell& up0 = at[-2 * kStep + 1];
      const Cell& down0 = at[-2 * kStep - 1];
      originD = d;
      originK = -1;
      // Two swapped characters count as two matches less one penalty. Their cells lie on diagonals
      // d + 1 and d - 1. On the main diagonal both are two steps back; on either side of it, one
      // of them is only one step back, hence the three pairs tested below.
      const int t = s + 2 * base - transpose;
      if (up0.score != 0 && down0.score != 0 && best < t) {
        best = static_cast<int16_t>(t);
        chain = up0.chain;
        haveChain = true;
      }
      if (up1.score != 0 && down0.score != 0 && best < t) {
        best = static_cast<int16_t>(t);
        chain = up1.chain;
        haveChain = true;
      }
      if (up0.score != 0 && down1.score != 0 && best < t) {
        best = static_cast<int16_t>(t);
        chain = up0.chain;
        haveChain = true;
      }
    }
    if (k > 2) {
      originD = d;
      originK = k - 3;
      // The cell three steps back is the match just before a swapped pair. Both swapped cells must
      // belong to its chain, otherwise unrelated matches would be joined. With s 10, a back score
      // of 20, base 10 and a transpose penalty of 12 the result is 38.
      const Cell& back = at[-3 * kStep];
      const int t = s + back.score + 2 * base - transpose;
      if (back.score != 0 && best < t) {
        const uint16_t backChain = back.chain;
        auto sameChain = [backChain](const Cell& x, const Cell& y) {
          return x.score != 0 && y.score != 0 && x.chain == backChain && y.chain == backChain;
        };
        const Cell& up2 = at[-2 * kStep + 1];
        const Cell& down2 = at[-2 * kStep - 1];
        if (sameChain(up2, down2) || sameChain(up1, down2) || sameChain(up2, down1)) {
          best = static_cast<int16_t>(t);
          chain = backChain;
          haveChain = true;
        }
      }
    }

    if (haveChain) {
      cell.score = best;
      cell.chain = chain;
      if (chain < kCapacity) {
        // A cluster is registered when its chain is first extended, so an isolated match beyond
        // step 0 never enters the table.
        if (chainToCluster[chain] == -1) RegisterCluster(chain, originD, originK);
        _clustEx& cluster = table[chainToCluster[chain]];
        // The cell visited last sets the end and the score, even if an earlier cell of the chain
        // scored higher.
        cluster.score = best;
        cluster.endDiag = static_cast<uint8_t>(d);
        cluster.endStep = static_cast<uint8_t>(k);
      }
      return true;
    }
    // Nothing could be extended, so the cell keeps its own score and opens a chain. The answer
    // turns false once the ids are used up.
    if (nextChain >= kCapacity) return false;
    cell.chain = static_cast<uint16_t>(nextChain++);
    return nextChain < kCapacity;
  }
};

double StrOvrlpEx::Compare(unsigned long len1, unsigned long len2, double* fraction, unsigned long* count,
                           _clustEx* clusters) {
  // Short texts get a shorter end bonus: with PrmEndLen 4, a len1 of 7 gives 2 and a len1 of 5
  // gives 1.
  int endSpan = PrmEndLen;
  if (len1 < 9) endSpan = std::min<int>(PrmEndLen, 2);
  if (len1 < 6) endSpan = 1;
  const int16_t endBonus = static_cast<int16_t>(PrmEnd * endSpan);
  minLen_ = std::min(queryLen_, candLen_);

  Scan scan{.base = PrmBase,
            .begin = PrmBegin,
            .end = PrmEnd,
            .insert = PrmInsert,
            .del = PrmDelete,
            .transpose = PrmTranspose,
            .substitution = PrmSubstitution,
            .substDelete = PrmSubstDelete,
            .substInsert = PrmSubstInsert,
            .queryLen = queryLen_,
            .candLen = candLen_,
            .minLen = minLen_,
            .maxLen = std::max(queryLen_, candLen_),
            .endSpan = endSpan,
            .cells = cells_.get(),
            .table = clusterTable_.get(),
            .chainToCluster = chainToCluster_.get()};
  const uint64_t* masks = queryMasks_.get();
  if (!QueryHasWildCard) {
    // Seeding and the match scan in one pass: a stop ends the visits of the
    // candidate index, its remaining cells are still seeded for later reads.
    uint16_t* written = written_.get();
    size_t n = 0;
    for (int i = 0; i < candLen_; ++i) {
      bool visiting = true;
      // Bits are taken from the lowest up, and candidate indexes also ascend, so the neighbours a
      // visit reads have already been seeded. Reversing either order would lose chains.
      for (uint64_t m = masks[candBuf_[i]]; m != 0; m &= m - 1) {
        const int q = __builtin_ctzll(m);
        Cell& cell = scan.Seed(q, i, PrmBase);
        // The offsets let the cleanup zero just the cells touched. They are stored in 16 bits,
        // which limits the cell array to 65536 entries.
        written[n++] = static_cast<uint16_t>(&cell - cells_.get());
        if (visiting) visiting = scan.Visit<true>(i - q + queryLen_ - 1, std::min(i, q), cell);
      }
    }
    writtenCount_ = n;
  } else {
    for (int i = 0; i < candLen_; ++i) {
      for (uint64_t m = masks[candBuf_[i]]; m != 0; m &= m - 1) scan.Seed(__builtin_ctzll(m), i, PrmBase);
    }
    // This pass has to come second: where a cell was already seeded with PrmBase, the wildcard
    // value PrmBase2 replaces it.
    const uint64_t wild = masks[WildCard];
    for (int i = 0; i < candLen_; ++i) {
      for (uint64_t m = wild; m != 0; m &= m - 1) scan.Seed(__builtin_ctzll(m), i, PrmBase2);
    }
    // Texts of 3 and 4 characters are framed to 5 and 6, giving diagonals 0 to 9, and this scan
    // covers 1 to 8. The two left out hold only the corners where a begin character meets an end
    // character.
    const int lastD = static_cast<int>(std::min<unsigned long>(len1 + len2 + 1, 2u * kCapacity - 2u));
    for (int k = 0; k <= scan.minLen && k < kCapacity; ++k) {
      for (int d = 1; d <= lastD; ++d) {
        Cell& cell = scan.At(d, k);
        // Step minLen lies past the last seeded cell, so the band decides there instead of the
        // score. Those visits carry a chain one step further with an own score of 0.
        const bool visit = k < scan.minLen ? cell.score != 0 : scan.InBand(d);
        if (visit && !scan.Visit<false>(d, k, cell)) break;
      }
    }
  }
  clusterCount_ = scan.clusterCount;
  // Chain ids run from 1 to the last handed out; a cell taken before it got
  // an id lends the id 0.
  std::fill_n(chainToCluster_.get(), scan.nextChain, int16_t{-1});

  const double result = ScoreClusters(endBonus, fraction, count, clusters);
  // Visits take any nonzero score for a match, so the cells must be zero again before the next
  // comparison.
  if (!QueryHasWildCard) {
    const uint16_t* written = written_.get();
    for (size_t c = 0; c < writtenCount_; ++c) cells_[written[c]] = Cell{0, 0};
    writtenCount_ = 0;
  } else {
    // The full scan writes steps 0 to minLen only.
    std::memset(static_cast<void*>(cells_.get()), 0, sizeof(Cell) * kRowWidth * static_cast<size_t>(minLen_ + 1));
  }
  return result;
}

// Steps 9 to 13: the clusters, the overlaps among them and the curve.
double StrOvrlpEx::ScoreClusters(int16_t endBonus, double* fraction, unsigned long* count, _clustEx* clusters) {
  double result = 0.0;
  if (clusterCount_ == 0) {
    if (fraction != nullptr) *fraction = 0.0;
    if (count != nullptr) *count = 0;
  } else {
    _clustEx* table = clusterTable_.get();
    const int16_t twoBase = static_cast<int16_t>(2 * PrmBase);
    int kept = 0;
    for (int c = 0; c < clusterCount_; ++c) {
      // With PrmBase 10 a cluster of 20 is dropped and one of 21 stays. If none passes, kept is 0
      // but table[0] still holds the first registered cluster, which the lines below go on to
      // score.
      if (table[c].score > twoBase) table[kept++] = table[c];
    }
    // Counts the run of strong clusters at the front, so the table must be sorted first. The
    // answer is at least 1.
    auto leading = [&](int limit) {
      int m = 0;
      while (m < limit && table[m].score >= twoBase) ++m;
      return std::max(m, 1);
    };
    int n2 = kept;
    if (n2 > 1) {
      SortByScore(table, n2);
      n2 = leading(n2);
    }
    // The score of a full match: with PrmBase 10, minLen 6, an end bonus of 6 and PrmBegin 3 it is
    // 69, so a best cluster of 46 gives a fraction of about 0.67.
    const double perfect = static_cast<double>(PrmBase * minLen_ + endBonus + PrmBegin);
    if (fraction != nullptr) *fraction = perfect != 0.0 ? table[0].score / perfect : 0.0;

    if (n2 > 1) {
      auto span = [&](const _clustEx& r, int& candStart, int& queryStart, int& candEnd, int& queryEnd) {
        const int lowD = std::min(r.startDiag, r.endDiag), lowK = std::min(r.startStep, r.endStep);
        const int highD = std::max(r.startDiag, r.endDiag), highK = std::max(r.startStep, r.endStep);
        // Reverses the mapping made in Seed: with a query length of 5, diagonal 6 and step 1 give
        // candidate index 3 and query index 1.
        auto point = [&](int dd, int kk, int& c, int& q) {
          if (dd <= queryLen_ - 1) {
            c = kk;
            q = kk - dd + queryLen_ - 1;
          } else {
            c = dd + kk - queryLen_ + 1;
            q = kk;
          }
        };
        point(lowD, lowK, candStart, queryStart);
        point(highD, highK, candEnd, queryEnd);
      };
      for (int a = 0; a < n2 - 1; ++a) {
        int aCs, aQs, aCe, aQe;
        span(table[a], aCs, aQs, aCe, aQe);
        for (int b = a + 1; b < n2 && table[b].score >= 1; ++b) {
          int bCs, bQs, bCe, bQe;
          span(table[b], bCs, bQs, bCe, bQe);
          // A weaker cluster is struck out if a stronger one covers its range in either text, with
          // one character of slack at the end. Against candidate range 2 to 6, a range of 4 to 7
          // goes, while 4 to 8 passes this test.
          if (bCs >= aCs && bCe <= aCe + 1) table[b].score = 0;
          if (bQs >= aQs && bQe <= aQe + 1) table[b].score = 0;
        }
      }
      // Sorting again moves the struck clusters to the back, where the new count leaves them out.
      SortByScore(table, n2);
      n2 = leading(n2);
    }

    // On entry count is the room in clusters, on return the number delivered. With clusters null
    // only the number is given.
    if (count != nullptr) {
      *count = std::min<unsigned long>(*count, static_cast<unsigned long>(n2));
      if (clusters != nullptr) std::copy(table, table + *count, clusters);
    }
    int16_t best = table[0].score;
    if (n2 >= 2) {
      const int16_t s0 = table[0].score, s1 = table[1].score;
      const bool farApart = table[0].startDiag + 1 < table[1].endDiag || table[1].startDiag + 1 < table[0].endDiag;
      const int16_t join = farApart ? PrmJoin2Clust : PrmJoinClust;
      // The cap limits what two clusters can earn together. Scores 40 and 30 with a cap of 60 and
      // a join penalty of 15 give 45; with a penalty of 25 they give 35, and the 40 of the first
      // cluster stands.
      const int16_t cap = static_cast<int16_t>(PrmBase * PrmJoinLen + PrmBegin + 3 * PrmEnd);
      const int16_t joined = static_cast<int16_t>(std::min<int16_t>(static_cast<int16_t>(s0 + s1), cap) - join);
      best = std::max(joined, s0);
    }
    const double denominator = static_cast<double>(PrmBase * (minLen_ - 2) + endBonus + PrmBegin);
    if (denominator != 0.0) {
      // Two base matches are taken off both sides, so a full match gives r = 1 and a result of 1.
      // An r of 0.5 gives about 0.57 and an r of 0 about 0.14.
      const double r = static_cast<double>(best - twoBase) / denominator;
      result = (std::exp(-2.0) + 1.0) / (std::exp(-4.0 * (r - 0.5)) + 1.0);
    }
  }
  return result;
}

// The core on 8-bit or wide texts: a wide text is read through the low byte
// of each character where it is framed, without an intermediate copy.
template <typename Char>
double StrOvrlpEx::Core(unsigned long len1, const Char* text1, unsigned long len2, const Char* text2,
                        bool newQuery, double* fraction, unsigned long* count, _clustEx* clusters) {
  if (!ArraysReady) InitArrays();
  // The query is prepared again only on request or when none is ready. A null or empty text1
  // leaves a prepared query in use even if newQuery is set.
  if (text1 != nullptr && len1 != 0 && (newQuery || !QueryReady)) PrepareQuery(len1, text1);
  // This exit leaves fraction and count as the caller set them.
  if (!QueryReady || text2 == nullptr) return 0.0;
  candLen_ = FrameText(len2, text2, kCapacity - 3u, IgnoreCase, StrBeginChar, StrEndChar, candBuf_);
  return Compare(len1, len2, fraction, count, clusters);
}

double StrOvrlpEx::ComputeStrOvrlp(unsigned long len1, char* text1, unsigned long len2, char* text2,
                                   bool newQuery, double* fraction, unsigned long* count,
                                   _clustEx* clusters) {
  return Core<char>(len1, text1, len2, text2, newQuery, fraction, count, clusters);
}

double StrOvrlpEx::ComputeStrOvrlp(unsigned long len1, char* text1, unsigned long len2, char* text2,
                                   bool newQuery) {
  if (text1 == nullptr || text2 == nullptr || len1 == 0 || len2 == 0) {
    // Marks the old query as stale, so that a later call without newQuery cannot score against it.
    if (newQuery) QueryReady = false;
    return 0.0;
  }
  double fraction = 0.0;
  unsigned long count = 1;
  _clustEx cluster;
  return Core<char>(len1, text1, len2, text2, newQuery, &fraction, &count, &cluster);
}

double StrOvrlpEx::ComputeStrOvrlp(unsigned long len1, wchar_t* text1, unsigned long len2, wchar_t* text2,
                                   bool newQuery, double* fraction, unsigned long* count,
                                   _clustEx* clusters) {
  // The length test comes first, so an overlong text returns 0 without dropping the prepared
  // query.
  if (len1 >= kBufferSize || len2 >= kBufferSize) return 0.0;
  if (text1 == nullptr || text2 == nullptr || len1 == 0 || len2 == 0) {
    if (newQuery) QueryReady = false;
    return 0.0;
  }
  return Core<wchar_t>(len1, text1, len2, text2, newQuery, fraction, count, clusters);
}

double StrOvrlpEx::ComputeStrOvrlp(unsigned long len1, wchar_t* text1, unsigned long len2, wchar_t* text2,
                                   bool newQuery) {
  double fraction = 0.0;
  unsigned long count = 1;
  _clustEx cluster;
  return ComputeStrOvrlp(len1, text1, len2, text2, newQuery, &fraction, &count, &cluster);
}

// Scores against the query prepared earlier and throws if there is none. Passing a null query text
// keeps Core from preparing it again.
double StrOvrlpEx::ComputeStrOvrlp(unsigned long len, char* text) {
  if (!QueryReady) throw Rivo1::RivoException(Rivo1::kRivoErrorNoQuery);
  if (text == nullptr || len == 0) return 0.0;
  double fraction = 0.0;
  unsigned long count = 1;
  _clustEx cluster;
  return Core<char>(static_cast<unsigned long>(queryLen_), nullptr, len, text, false, &fraction, &count,
                    &cluster);
}

// Differs from the 8-bit overload in that a text of kBufferSize characters or more scores 0
// instead of being cut.
double StrOvrlpEx::ComputeStrOvrlp(unsigned long len, wchar_t* text) {
  if (!QueryReady) throw Rivo1::RivoException(Rivo1::kRivoErrorNoQuery);
  if (text == nullptr || len == 0 || len >= kBufferSize) return 0.0;
  double fraction = 0.0;
  unsigned long count = 1;
  _clustEx cluster;
  return Core<wchar_t>(static_cast<unsigned long>(queryLen_), nullptr, len, text, false, &fraction, &count,
                       &cluster);
}

}  // namespace Tarn
