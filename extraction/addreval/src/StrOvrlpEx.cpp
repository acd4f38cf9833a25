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

template <typename T>
std::unique_ptr<T[]> AllocateZeroed(size_t count) {
  std::unique_ptr<T[]> block(new (std::nothrow) T[count]());
  if (!block) throw Rivo1::RivoException(Rivo1::kRivoErrorAllocation);
  return block;
}

unsigned char Fold(unsigned char c, bool ignoreCase) {
  return ignoreCase ? static_cast<unsigned char>(std::tolower(c)) : c;
}

// Low bytes of the wide text (at most 255 of them, which is all the wide
// forms accept), followed by a zero; nothing reads beyond the length.
void LowBytes(unsigned long len, const wchar_t* text, unsigned char* buffer) {
  const unsigned long n = std::min<unsigned long>(len, StrOvrlpEx::kBufferSize - 1);
  for (unsigned long i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>(static_cast<uint32_t>(text[i]) & 0xFF);
  buffer[n] = 0;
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

// Cells outside the matrices read as empty.
__attribute__((always_inline)) inline int16_t StrOvrlpEx::Score(int d, int k) const {
  if (static_cast<unsigned>(d) >= 2u * PrmMaxLen || static_cast<unsigned>(k) >= PrmMaxLen) return 0;
  return scoreMatrix_[static_cast<size_t>(d) * PrmMaxLen + static_cast<size_t>(k)];
}

__attribute__((always_inline)) inline uint16_t StrOvrlpEx::Chain(int d, int k) const {
  if (static_cast<unsigned>(d) >= 2u * PrmMaxLen || static_cast<unsigned>(k) >= PrmMaxLen) return 0;
  return chainMatrix_[static_cast<size_t>(d) * PrmMaxLen + static_cast<size_t>(k)];
}

StrOvrlpEx::StrOvrlpEx() { InitArrays(); }

StrOvrlpEx::~StrOvrlpEx() { Clear(); }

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

void StrOvrlpEx::InitArrays() {
  if (ArraysReady) return;
  const size_t width = PrmMaxLen;
  if (!positionLists_) positionLists_ = AllocateZeroed<uint8_t>(AlphabetSize * width);
  if (!scoreMatrix_) scoreMatrix_ = AllocateZeroed<int16_t>(2 * width * width);
  if (!chainMatrix_) chainMatrix_ = AllocateZeroed<uint16_t>(2 * width * width);
  if (!clusterTable_) clusterTable_ = AllocateZeroed<_clustEx>(width * width);
  if (!chainToCluster_) chainToCluster_ = AllocateZeroed<int16_t>(width);
  // Seeding writes each cell at most twice (match and wildcard) and the
  // chaining at most once more.
  touchedCapacity_ = 3 * 2 * width * width;
  if (!touched_) touched_ = AllocateZeroed<Cell>(touchedCapacity_);
  touchedCount_ = 0;
  std::memset(queryBuf_, 0, sizeof queryBuf_);
  std::memset(candBuf_, 0, sizeof candBuf_);
  queryLen_ = 0;
  candLen_ = 0;
  ArraysReady = true;
}

void StrOvrlpEx::Clear() {
  positionLists_.reset();
  scoreMatrix_.reset();
  chainMatrix_.reset();
  clusterTable_.reset();
  chainToCluster_.reset();
  touched_.reset();
  touchedCount_ = 0;
  touchedCapacity_ = 0;
  ArraysReady = false;
  QueryReady = false;
}

bool StrOvrlpEx::InitQuery(unsigned long len, char* text) {
  if (text == nullptr || len == 0) return false;
  if (!ArraysReady) InitArrays();
  return PrepareQuery(len, reinterpret_cast<const unsigned char*>(text));
}

bool StrOvrlpEx::InitQuery(unsigned long len, wchar_t* text) {
  if (text == nullptr || len == 0 || len >= kBufferSize) return false;
  unsigned char buffer[kBufferSize];
  LowBytes(len, text, buffer);
  return InitQuery(len, reinterpret_cast<char*>(buffer));
}

bool StrOvrlpEx::PrepareQuery(unsigned long len, const unsigned char* text) {
  const unsigned long n = std::min<unsigned long>(len, PrmMaxLen - 3u);
  // Only the lists of the previous query's characters hold entries, and the
  // matrices are zero between comparisons (every cell written is reset), so
  // clearing those lists leaves every list and cell zero.
  for (int q = 0; q < queryLen_; ++q) {
    uint8_t* list = positionLists_.get() + static_cast<size_t>(queryBuf_[q]) * PrmMaxLen;
    for (int j = 0; j < PrmMaxLen && list[j] != 0; ++j) list[j] = 0;
  }
  ResetTouched();
  queryBuf_[0] = StrBeginChar;
  for (unsigned long i = 0; i < n; ++i) queryBuf_[i + 1] = Fold(text[i], IgnoreCase);
  queryBuf_[n + 1] = StrEndChar;
  queryBuf_[n + 2] = 0;
  queryLen_ = static_cast<int32_t>(n + 2);
  uint8_t used[256] = {};  // entries of each list so far
  for (int q = 0; q < queryLen_; ++q) {
    const unsigned char c = queryBuf_[q];
    if (used[c] < PrmMaxLen) positionLists_[static_cast<size_t>(c) * PrmMaxLen + used[c]++] = static_cast<uint8_t>(q + 1);
  }
  QueryHasWildCard = positionLists_[static_cast<size_t>(WildCard) * PrmMaxLen] != 0;
  QueryReady = true;
  return true;
}

__attribute__((always_inline)) inline void StrOvrlpEx::Touch(int d, int k) {
  if (touchedCount_ < touchedCapacity_) {
    touched_[touchedCount_++] = Cell{static_cast<int16_t>(d), static_cast<int16_t>(k)};
  }
}

void StrOvrlpEx::ResetTouched() {
  for (size_t i = 0; i < touchedCount_; ++i) {
    ScoreRef(touched_[i].d, touched_[i].k) = 0;
    ChainRef(touched_[i].d, touched_[i].k) = 0;
  }
  touchedCount_ = 0;
}

__attribute__((always_inline)) inline void StrOvrlpEx::SeedCell(int q, int i, int16_t value, int endSpan) {
  const int d = i - q + queryLen_ - 1;
  const int k = std::min(i, q);
  int16_t score = value;
  if (k == 1 && d == queryLen_ - 1) score = static_cast<int16_t>(score + PrmBegin);
  if (d == candLen_ - 1 && minLen_ - endSpan - 1 <= k && k < minLen_ - 1) {
    score = static_cast<int16_t>(score + PrmEnd);
  }
  ScoreRef(d, k) = score;
  Touch(d, k);
}

void StrOvrlpEx::RegisterCluster(uint16_t chain, int startD, int startK) {
  chainToCluster_[chain] = static_cast<int16_t>(clusterCount_);
  _clustEx& cluster = clusterTable_[static_cast<size_t>(clusterCount_)];
  cluster.startDiag = static_cast<uint8_t>(startD);
  cluster.startStep = static_cast<uint8_t>(startK);
  cluster.endDiag = static_cast<uint8_t>(startD);
  cluster.endStep = static_cast<uint8_t>(startK);
  cluster.score = 0;
  ++clusterCount_;
}

bool StrOvrlpEx::VisitCell(int d, int k, bool matchScan) {
  const int16_t s = Score(d, k);
  if (k == 0) {
    if (nextChain_ >= PrmMaxLen) return false;
    const uint16_t id = nextChain_;
    if (InBand(d)) {
      RegisterCluster(id, d, 0);
      clusterTable_[static_cast<size_t>(clusterCount_ - 1)].score = s;
    }
    ChainRef(d, k) = id;
    Touch(d, k);
    ++nextChain_;
    return true;
  }

  int16_t best = s;
  bool haveChain = false;
  uint16_t chain = 0;
  int originD = 0, originK = 0;
  bool first = true;
  auto weigh = [&](int cd, int ck, int value) {
    const int16_t cell = Score(cd, ck);
    if (cell == 0) {
      first = false;
      return;
    }
    if (first || value > best) {
      best = static_cast<int16_t>(value);
      chain = Chain(cd, ck);
      haveChain = true;
      originD = cd;
      originK = ck;
    }
    first = false;
  };
  weigh(d, k - 1, s + Score(d, k - 1));
  weigh(d + 1, k - 1, s + Score(d + 1, k - 1) - PrmDelete);
  weigh(d - 1, k - 1, s + Score(d - 1, k - 1) - PrmInsert);
  if (k >= 2) {
    weigh(d, k - 2, s + Score(d, k - 2) + PrmBase - PrmSubstitution);
    weigh(d + 1, k - 2, s + Score(d + 1, k - 2) + PrmBase - PrmSubstDelete);
    weigh(d - 1, k - 2, s + Score(d - 1, k - 2) + PrmBase - PrmSubstInsert);
  }
  if (k == 1 && InBand(d)) {
    const int skip = std::max({s + PrmBase - PrmSubstitution, s + PrmBase - PrmSubstDelete,
                               s + PrmBase - PrmSubstInsert});
    best = static_cast<int16_t>(std::max<int>(best, skip));
  }
  if (k == 2 && InBand(d) && matchScan) {
    originD = d;
    originK = -1;
    const int t = s + 2 * PrmBase - PrmTranspose;
    if (Score(d + 1, 0) != 0 && Score(d - 1, 0) != 0 && best < t) {
      best = static_cast<int16_t>(t);
      chain = Chain(d + 1, 0);
      haveChain = true;
    }
    if (Score(d + 1, 1) != 0 && Score(d - 1, 0) != 0 && best < t) {
      best = static_cast<int16_t>(t);
      chain = Chain(d + 1, 1);
      haveChain = true;
    }
    if (Score(d + 1, 0) != 0 && Score(d - 1, 1) != 0 && best < t) {
      best = static_cast<int16_t>(t);
      chain = Chain(d + 1, 0);
      haveChain = true;
    }
  }
  if (k > 2) {
    originD = d;
    originK = k - 3;
    const int16_t back = Score(d, k - 3);
    const int t = s + back + 2 * PrmBase - PrmTranspose;
    if (back != 0 && best < t) {
      const uint16_t backChain = Chain(d, k - 3);
      auto sameChain = [&](int d1, int k1, int d2, int k2) {
        return Score(d1, k1) != 0 && Score(d2, k2) != 0 && Chain(d1, k1) == backChain &&
               Chain(d2, k2) == backChain;
      };
      if (sameChain(d + 1, k - 2, d - 1, k - 2) || sameChain(d + 1, k - 1, d - 1, k - 2) ||
          sameChain(d + 1, k - 2, d - 1, k - 1)) {
        best = static_cast<int16_t>(t);
        chain = backChain;
        haveChain = true;
      }
    }
  }

  if (haveChain) {
    ScoreRef(d, k) = best;
    ChainRef(d, k) = chain;
    Touch(d, k);
    if (chain < PrmMaxLen) {
      if (chainToCluster_[chain] == -1) RegisterCluster(chain, originD, originK);
      _clustEx& cluster = clusterTable_[static_cast<size_t>(chainToCluster_[chain])];
      cluster.score = best;
      cluster.endDiag = static_cast<uint8_t>(d);
      cluster.endStep = static_cast<uint8_t>(k);
    }
    return true;
  }
  if (nextChain_ >= PrmMaxLen) return false;
  ChainRef(d, k) = nextChain_++;
  Touch(d, k);
  return nextChain_ < PrmMaxLen;
}

double StrOvrlpEx::ComputeStrOvrlp(unsigned long len1, char* text1, unsigned long len2, char* text2,
                                   bool newQuery, double* fraction, unsigned long* count,
                                   _clustEx* clusters) {
  if (!ArraysReady) InitArrays();
  if (text1 != nullptr && len1 != 0 && (newQuery || !QueryReady)) {
    if (!InitQuery(len1, text1)) return 0.0;
  }
  if (!QueryReady || text2 == nullptr) return 0.0;

  const auto* cand = reinterpret_cast<const unsigned char*>(text2);
  const unsigned long n = std::min<unsigned long>(len2, PrmMaxLen - 3u);
  candBuf_[0] = StrBeginChar;
  for (unsigned long i = 0; i < n; ++i) candBuf_[i + 1] = Fold(cand[i], IgnoreCase);
  candBuf_[n + 1] = StrEndChar;
  candBuf_[n + 2] = 0;
  candLen_ = static_cast<int32_t>(n + 2);
  minLen_ = std::min(queryLen_, candLen_);
  maxLen_ = std::max(queryLen_, candLen_);

  int endSpan = PrmEndLen;
  if (len1 < 9) endSpan = std::min<int>(PrmEndLen, 2);
  if (len1 < 6) endSpan = 1;
  const int16_t endBonus = static_cast<int16_t>(PrmEnd * endSpan);

  std::fill_n(chainToCluster_.get(), PrmMaxLen, int16_t{-1});

  const uint8_t* lists = positionLists_.get();
  auto listOf = [&](unsigned char c) { return lists + static_cast<size_t>(c) * PrmMaxLen; };
  for (int i = 0; i < candLen_; ++i) {
    const uint8_t* list = listOf(candBuf_[i]);
    for (int j = 0; j < queryLen_ && j < PrmMaxLen && list[j] != 0; ++j) SeedCell(list[j] - 1, i, PrmBase, endSpan);
  }
  if (QueryHasWildCard) {
    const uint8_t* list = listOf(WildCard);
    for (int i = 0; i < candLen_; ++i) {
      for (int j = 0; j < queryLen_ && j < PrmMaxLen && list[j] != 0; ++j) SeedCell(list[j] - 1, i, PrmBase2, endSpan);
    }
  }

  nextChain_ = 1;
  clusterCount_ = 0;
  if (!QueryHasWildCard) {
    for (int i = 0; i < candLen_; ++i) {
      const uint8_t* list = listOf(candBuf_[i]);
      for (int j = 0; j < queryLen_ && j < PrmMaxLen && list[j] != 0; ++j) {
        const int q = list[j] - 1;
        if (!VisitCell(i - q + queryLen_ - 1, std::min(i, q), true)) break;
      }
    }
  } else {
    const int lastD = static_cast<int>(std::min<unsigned long>(len1 + len2 + 1, 2u * PrmMaxLen - 2u));
    for (int k = 0; k <= minLen_ && k < PrmMaxLen; ++k) {
      for (int d = 1; d <= lastD; ++d) {
        const bool visit = k < minLen_ ? Score(d, k) != 0 : InBand(d);
        if (visit && !VisitCell(d, k, false)) break;
      }
    }
  }

  double result = 0.0;
  if (clusterCount_ == 0) {
    if (fraction != nullptr) *fraction = 0.0;
    if (count != nullptr) *count = 0;
  } else {
    _clustEx* table = clusterTable_.get();
    const int16_t twoBase = static_cast<int16_t>(2 * PrmBase);
    int kept = 0;
    for (int c = 0; c < clusterCount_; ++c) {
      if (table[c].score > twoBase) table[kept++] = table[c];
    }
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
    const double perfect = static_cast<double>(PrmBase * minLen_ + endBonus + PrmBegin);
    if (fraction != nullptr) *fraction = perfect != 0.0 ? table[0].score / perfect : 0.0;

    if (n2 > 1) {
      auto span = [&](const _clustEx& r, int& candStart, int& queryStart, int& candEnd, int& queryEnd) {
        const int lowD = std::min(r.startDiag, r.endDiag), lowK = std::min(r.startStep, r.endStep);
        const int highD = std::max(r.startDiag, r.endDiag), highK = std::max(r.startStep, r.endStep);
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
          if (bCs >= aCs && bCe <= aCe + 1) table[b].score = 0;
          if (bQs >= aQs && bQe <= aQe + 1) table[b].score = 0;
        }
      }
      SortByScore(table, n2);
      n2 = leading(n2);
    }

    if (count != nullptr) {
      *count = std::min<unsigned long>(*count, static_cast<unsigned long>(n2));
      if (clusters != nullptr) std::copy(table, table + *count, clusters);
    }
    int16_t best = table[0].score;
    if (n2 >= 2) {
      const int16_t s0 = table[0].score, s1 = table[1].score;
      const bool farApart = table[0].startDiag + 1 < table[1].endDiag || table[1].startDiag + 1 < table[0].endDiag;
      const int16_t join = farApart ? PrmJoin2Clust : PrmJoinClust;
      const int16_t cap = static_cast<int16_t>(PrmBase * PrmJoinLen + PrmBegin + 3 * PrmEnd);
      const int16_t joined = static_cast<int16_t>(std::min<int16_t>(static_cast<int16_t>(s0 + s1), cap) - join);
      best = std::max(joined, s0);
    }
    const double denominator = static_cast<double>(PrmBase * (minLen_ - 2) + endBonus + PrmBegin);
    if (denominator != 0.0) {
      const double r = static_cast<double>(best - twoBase) / denominator;
      result = (std::exp(-2.0) + 1.0) / (std::exp(-4.0 * (r - 0.5)) + 1.0);
    }
  }
  ResetTouched();
  return result;
}

double StrOvrlpEx::ComputeStrOvrlp(unsigned long len1, char* text1, unsigned long len2, char* text2,
                                   bool newQuery) {
  if (text1 == nullptr || text2 == nullptr || len1 == 0 || len2 == 0) {
    if (newQuery) QueryReady = false;
    return 0.0;
  }
  double fraction = 0.0;
  unsigned long count = 1;
  _clustEx cluster;
  return ComputeStrOvrlp(len1, text1, len2, text2, newQuery, &fraction, &count, &cluster);
}

double StrOvrlpEx::ComputeStrOvrlp(unsigned long len1, wchar_t* text1, unsigned long len2, wchar_t* text2,
                                   bool newQuery, double* fraction, unsigned long* count,
                                   _clustEx* clusters) {
  if (len1 >= kBufferSize || len2 >= kBufferSize) return 0.0;
  if (text1 == nullptr || text2 == nullptr || len1 == 0 || len2 == 0) {
    if (newQuery) QueryReady = false;
    return 0.0;
  }
  unsigned char query[kBufferSize];
  unsigned char candidate[kBufferSize];
  LowBytes(len1, text1, query);
  LowBytes(len2, text2, candidate);
  return ComputeStrOvrlp(len1, reinterpret_cast<char*>(query), len2, reinterpret_cast<char*>(candidate),
                         newQuery, fraction, count, clusters);
}

double StrOvrlpEx::ComputeStrOvrlp(unsigned long len1, wchar_t* text1, unsigned long len2, wchar_t* text2,
                                   bool newQuery) {
  double fraction = 0.0;
  unsigned long count = 1;
  _clustEx cluster;
  return ComputeStrOvrlp(len1, text1, len2, text2, newQuery, &fraction, &count, &cluster);
}

double StrOvrlpEx::ComputeStrOvrlp(unsigned long len, char* text) {
  if (!QueryReady) throw Rivo1::RivoException(Rivo1::kRivoErrorNoQuery);
  if (text == nullptr || len == 0) return 0.0;
  double fraction = 0.0;
  unsigned long count = 1;
  _clustEx cluster;
  return ComputeStrOvrlp(static_cast<unsigned long>(queryLen_), nullptr, len, text, false, &fraction, &count,
                         &cluster);
}

double StrOvrlpEx::ComputeStrOvrlp(unsigned long len, wchar_t* text) {
  if (!QueryReady) throw Rivo1::RivoException(Rivo1::kRivoErrorNoQuery);
  if (text == nullptr || len == 0 || len >= kBufferSize) return 0.0;
  unsigned char candidate[kBufferSize];
  LowBytes(len, text, candidate);
  return ComputeStrOvrlp(len, reinterpret_cast<char*>(candidate));
}

}  // namespace Tarn
