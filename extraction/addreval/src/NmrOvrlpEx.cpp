// The number overlap scorer (see NmrOvrlpEx.h).
#include "tarn/NmrOvrlpEx.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "tarn/RivoException.h"

namespace Tarn {

namespace {

// Keeps a block that already exists, so a call repeated after a failed allocation fills in only
// the missing ones.
template <typename T>
void AllocateZeroed(std::unique_ptr<T[]>& block, size_t count) {
  if (block) return;
  block.reset(new (std::nothrow) T[count]());
  if (!block) throw Rivo1::RivoException(Rivo1::kRivoErrorAllocation);
}

// Characters that share their low eight bits count as equal: U+0041 and U+0141 both give 0x41.
uint8_t LowByte(wchar_t c) { return static_cast<uint8_t>(static_cast<uint32_t>(c) & 0xFF); }

}  // namespace

NmrOvrlpEx::~NmrOvrlpEx() { Clear(); }

// Copies parameters only; the work blocks and the prepared query stay. MaxStrLen is left alone
// while position lists exist, because their width is already fixed.
NmrOvrlpEx& NmrOvrlpEx::operator=(const NmrOvrlpEx& other) {
  if (this == &other) return *this;
  PrmAlfa = other.PrmAlfa;
  PrmBase = other.PrmBase;
  PrmInsert = other.PrmInsert;
  PrmDelete = other.PrmDelete;
  PrmTranspose = other.PrmTranspose;
  PrmSubstitution = other.PrmSubstitution;
  AlphabetSize = other.AlphabetSize;
  MaxStrDiff = other.MaxStrDiff;
  if (!positionLists_) MaxStrLen = other.MaxStrLen;
  return *this;
}

// Must run before ComputeNmrOvrlp, which otherwise returns 0. A changed MaxStrLen takes effect
// only after Clear.
void NmrOvrlpEx::InitArrays() {
  const size_t width = positionLists_ ? width_ : MaxStrLen;
  width_ = width;
  AllocateZeroed(positionLists_, static_cast<size_t>(AlphabetSize) * width);
  // A diagonal index reaches len1 + len2 - 2, hence twice the width: for width 32 it is at most
  // 62.
  AllocateZeroed(scoreMatrix_, 2 * width * width);
  AllocateZeroed(chainMatrix_, 2 * width * width);
  AllocateZeroed(clusterTable_, width * width);
  AllocateZeroed(chainToCluster_, width);
}

void NmrOvrlpEx::Clear() {
  positionLists_.reset();
  scoreMatrix_.reset();
  chainMatrix_.reset();
  clusterTable_.reset();
  chainToCluster_.reset();
  width_ = 0;
  queryLen_ = 0;
}

// Cells outside the matrix read as 0, like a non-match, so the scoring can ask for neighbours
// beyond the edge.
int16_t NmrOvrlpEx::Score(int d, int k) const {
  if (d < 0 || k < 0 || static_cast<size_t>(d) >= 2 * width_ || static_cast<size_t>(k) >= width_) return 0;
  return scoreMatrix_[At(d, k)];
}

uint16_t NmrOvrlpEx::Chain(int d, int k) const {
  if (d < 0 || k < 0 || static_cast<size_t>(d) >= 2 * width_ || static_cast<size_t>(k) >= width_) return 0;
  return chainMatrix_[At(d, k)];
}

// Dynamic programming over the matching character pairs only. Each pair extends the best earlier
// pair or starts a chain; the best chain, normalised by query length, gives the result. With
// newQuery false, text1 is not read again: the position lists of the last new query serve, so one
// query can be scored against many texts.
double NmrOvrlpEx::ComputeNmrOvrlp(unsigned long len1, wchar_t* text1, unsigned long len2, wchar_t* text2,
                                   bool newQuery) {
  if (len1 == 0 || len2 == 0 || text1 == nullptr || text2 == nullptr) return 0.0;
  if (!positionLists_ || !scoreMatrix_ || !chainMatrix_ || !clusterTable_ || !chainToCluster_) return 0.0;
  // The position lists, rows and chain ids are sized by the capacity.
  if (len1 > width_ || len2 > width_) return 0.0;
  // The query length shifts the diagonals, so it must be that of the stored lists.
  if (!newQuery && len1 != queryLen_) return 0.0;
  const unsigned long minLen = std::min(len1, len2);
  const unsigned long maxLen = std::max(len1, len2);
  const int width = static_cast<int>(width_);

  if (newQuery) {
    std::memset(positionLists_.get(), 0, static_cast<size_t>(AlphabetSize) * width_);
    std::memset(scoreMatrix_.get(), 0, sizeof(int16_t) * 2 * width_ * width_);
    std::memset(chainMatrix_.get(), 0, sizeof(uint16_t) * 2 * width_ * width_);
    for (unsigned long q = 0; q < len1; ++q) {
      uint8_t* list = positionLists_.get() + static_cast<size_t>(LowByte(text1[q])) * width_;
      for (int j = 0; j < width; ++j) {
        if (list[j] == 0) {
          // Positions are stored plus one, because 0 marks the end of a list.
          list[j] = static_cast<uint8_t>(q + 1);
          break;
        }
      }
    }
    queryLen_ = len1;
  }
  for (int i = 0; i < width; ++i) chainToCluster_[i] = -1;

  const int qLen = static_cast<int>(len1);
  auto forEachCell = [&](auto&& visit) {
    for (unsigned long i = 0; i < len2; ++i) {
      const uint8_t* list = positionLists_.get() + static_cast<size_t>(LowByte(text2[i])) * width_;
      for (int j = 0; j < qLen && j < width && list[j] != 0; ++j) {
        const int q = list[j] - 1;
        const int ii = static_cast<int>(i);
        // Equal positions fall on diagonal qLen - 1; with qLen 4, i = 2 and q = 1 give diagonal 4,
        // step 1. Cells come in text2 order, then query order, so every predecessor is final
        // before it is used.
        if (!visit(ii - q + qLen - 1, std::min(ii, q))) return false;
      }
    }
    return true;
  };

  forEachCell([&](int d, int k) {
    scoreMatrix_[At(d, k)] = PrmBase;
    return true;
  });

  uint16_t nextChain = 1;
  int clusterCount = 0;
  const bool complete = forEachCell([&](int d, int k) {
    const int16_t s = Score(d, k);
    int16_t best = s;
    uint16_t chain = 0;
    int originD = d, originK = k;
    if (k >= 1) {
      auto take = [&](int cd, int ck, int value, int od, int ok) {
        best = static_cast<int16_t>(value);
        chain = Chain(cd, ck);
        originD = od;
        originK = ok;
      };
      auto offer = [&](bool needsNonZero, int cd, int ck, int value, int od, int ok) {
        if (needsNonZero && Score(cd, ck) == 0) return;
        if (value > best) take(cd, ck, value, od, ok);
      };
      take(d, k - 1, s + Score(d, k - 1), d, k - 1);
      if (k == 1) {
        offer(true, d + 1, 0, s + Score(d + 1, 0) - PrmDelete, d + 1, 0);
        offer(false, d - 1, 0, s + Score(d - 1, 0) - PrmInsert, d - 1, 0);
      } else if (k == 2) {
        offer(true, d + 1, 1, s + Score(d + 1, 1) - PrmDelete, d + 1, 1);
        offer(false, d - 1, 1, s + Score(d - 1, 1) - PrmInsert, d - 1, 1);
        offer(false, d, 0, s + Score(d, 0) + PrmBase - PrmSubstitution, d, 0);
      } else {
        // A skipped query character comes from diagonal d + 1, a skipped text2 character from d -
        // 1. The step falls by one or two, depending on which position is the smaller.
        offer(true, d + 1, k - 1, s + Score(d + 1, k - 1) - PrmDelete, d + 1, k - 1);
        offer(false, d - 1, k - 1, s + Score(d - 1, k - 1) - PrmInsert, d - 1, k - 1);
        offer(false, d, k - 2, s + Score(d, k - 2) + PrmBase - PrmSubstitution, d, k - 1);
        offer(true, d + 1, k - 2, s + Score(d + 1, k - 2) - PrmDelete, d + 1, k - 2);
        offer(false, d - 1, k - 2, s + Score(d - 1, k - 2) - PrmInsert, d - 1, k - 2);
        const int t = s + Score(d, k - 3) + 2 * PrmBase - PrmTranspose;
        auto both = [&](int d1, int k1, int d2, int k2) { return Score(d1, k1) != 0 && Score(d2, k2) != 0; };
        // A swap needs both crossed matches between the two cells. For 1234 against 1324, the 4
        // has step 3 and finds 2 and 3 at step 1 on the diagonals either side. The other two
        // patterns serve cells off the main diagonal.
        if (best < t && Score(d, k - 3) != 0 &&
            (both(d + 1, k - 2, d - 1, k - 2) || both(d + 1, k - 1, d - 1, k - 2) ||
             both(d + 1, k - 2, d - 1, k - 1))) {
          take(d, k - 3, t, d, k - 3);
        }
      }
    }
    if (k >= 1 && best > s) {
      scoreMatrix_[At(d, k)] = best;
      chainMatrix_[At(d, k)] = chain;
      // A chain gets its cluster at its first extension, so a lone match never has one.
      if (chainToCluster_[chain] == -1) {
        chainToCluster_[chain] = static_cast<int16_t>(clusterCount);
        _clustEx& cluster = clusterTable_[static_cast<size_t>(clusterCount++)];
        cluster.startDiag = static_cast<uint8_t>(originD);
        cluster.startStep = static_cast<uint8_t>(originK);
      }
      _clustEx& cluster = clusterTable_[static_cast<size_t>(chainToCluster_[chain])];
      cluster.score = best;
      cluster.endDiag = static_cast<uint8_t>(d);
      cluster.endStep = static_cast<uint8_t>(k);
      return true;
    }
    // Chain ids index chainToCluster_, so width 32 allows ids 1 to 31. One more start ends the
    // pass and the result is 0.
    if (nextChain >= width) return false;
    chainMatrix_[At(d, k)] = nextChain++;
    return true;
  });

  double result = 0.0;
  if (complete) {
    // The comparison is strict: three plain matches in a row score exactly 3 * PrmBase and do not
    // count.
    const int16_t threshold = static_cast<int16_t>(3 * PrmBase);
    int16_t best = 0;
    bool any = false;
    for (int c = 0; c < clusterCount; ++c) {
      if (clusterTable_[c].score > threshold && (!any || clusterTable_[c].score > best)) {
        best = clusterTable_[c].score;
        any = true;
      }
    }
    if (any && PrmBase != 0) {
      // With PrmBase 10, PrmAlfa 1, lengths 4 and 6 and best 40, this is 1.0 * (1 - 2 / 10) = 0.8.
      result = (static_cast<double>(best) / (static_cast<double>(PrmBase) * static_cast<double>(len1))) *
               (1.0 - PrmAlfa * static_cast<double>(maxLen - minLen) / static_cast<double>(maxLen + minLen));
    }
  }

  // Zeroes just the cells this call touched, also after an aborted pass, so the next call with the
  // same query finds empty matrices.
  forEachCell([&](int d, int k) {
    scoreMatrix_[At(d, k)] = 0;
    chainMatrix_[At(d, k)] = 0;
    return true;
  });
  return result;
}

}  // namespace Tarn
