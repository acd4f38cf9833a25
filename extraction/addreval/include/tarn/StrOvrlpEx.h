// StrOvrlpEx: the string overlap scorer of the address evaluator. It rates
// how well a query text and a candidate text agree, 0.0 to 1.0, tolerating
// missing, extra, swapped and replaced characters, split or joined words and
// a wildcard character in the query.
//
// How it works. Both texts are framed by a begin and an end character and
// cut to PrmMaxLen - 3 characters (61 with the default capacity). Every pair
// of equal characters is a cell of a diagonal matrix: diagonal
// d = i - q + QueryLen - 1 (i the candidate index, q the query index), step
// k = min(i, q). Cells are seeded through per-character position lists of
// the query, so only cells of equal characters are touched. Cells are then
// chained along their diagonal and across neighbouring diagonals at the
// costs of the parameters (insert, delete, substitution, transposition);
// each chain that reaches the band of diagonals on which the shorter text
// lies inside the longer one forms a cluster. The best cluster, possibly
// joined with the second best, is set against the score of a perfect match
// and put through a logistic curve: r = 1 gives 1.0, r = 0.5 gives 0.568,
// r = 0 gives 0.135. All scores and costs are 16-bit values.
//
// Choices: clusters of equal score keep their registration order in both
// sorts (a stable sort), which decides which two clusters are joined and
// which of two equal clusters is dropped as an overlap. The wide forms use
// only the low byte of each character.
//
// Cost: O(number of equal-character pairs) per comparison once the query is
// prepared, plus a full scan of (minLen + 1) x (len1 + len2) cells when the
// query holds the wildcard. The work arrays (about 60 KB) are allocated once
// per object; the cells written are cleared after each comparison.
#pragma once

#include <cstdint>
#include <memory>

#include "tarn/ClustEx.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT StrOvrlpEx {
 public:
  StrOvrlpEx();
  ~StrOvrlpEx();
  StrOvrlpEx(const StrOvrlpEx&) = delete;
  // Copies every parameter; the target keeps work arrays of its own.
  StrOvrlpEx& operator=(const StrOvrlpEx& other);

  void SetPrmAlfa(short value) { PrmAlfa = static_cast<double>(value); }
  void SetPrmBase(short value) { PrmBase = value; }
  void SetPrmBase2(short value) { PrmBase2 = value; }
  void SetPrmBegin(short value) { PrmBegin = value; }
  void SetPrmEnd(short value) { PrmEnd = value; }
  void SetPrmEndLen(short value) { PrmEndLen = value; }
  void SetPrmInsert(short value) { PrmInsert = value; }
  void SetPrmDelete(short value) { PrmDelete = value; }
  void SetPrmTranspose(short value) { PrmTranspose = value; }
  void SetPrmSubstitution(short value) { PrmSubstitution = value; }
  void SetPrmJoinClust(short value) { PrmJoinClust = value; }
  void SetPrmJoin2Clust(short value) { PrmJoin2Clust = value; }
  unsigned char GetWildCard() const { return WildCard; }
  void SetWildCard(unsigned char value) { WildCard = value; }
  unsigned char GetWordDelim() const { return WordDelim; }
  void SetWordDelim(unsigned char value) { WordDelim = value; }
  unsigned char GetStrBeginChar() const { return StrBeginChar; }
  void SetStrBeginChar(unsigned char value) { StrBeginChar = value; }
  unsigned char GetStrEndChar() const { return StrEndChar; }
  void SetStrEndChar(unsigned char value) { StrEndChar = value; }
  bool GetIgnoreCase() const { return IgnoreCase; }
  void SetIgnoreCase(bool value) { IgnoreCase = value; }

  // Allocates the work arrays unless they are; Rivo1::RivoException(5) when
  // an allocation fails (what was allocated stays, ArraysReady stays clear).
  void InitArrays();
  // Frees the work arrays; no query is prepared afterwards.
  void Clear();

  // Prepares a query; false for a null text or a length of 0 (the wide form
  // also for a length of 256 or more).
  bool InitQuery(unsigned long len, char* text);
  bool InitQuery(unsigned long len, wchar_t* text);

  // The core: text1 is the query, text2 the candidate. On return *fraction
  // is the best cluster's share of a perfect match and *count (on entry the
  // capacity of clusters) the number of cluster records copied.
  double ComputeStrOvrlp(unsigned long len1, char* text1, unsigned long len2, char* text2, bool newQuery,
                         double* fraction, unsigned long* count, _clustEx* clusters);
  double ComputeStrOvrlp(unsigned long len1, char* text1, unsigned long len2, char* text2, bool newQuery);
  double ComputeStrOvrlp(unsigned long len1, wchar_t* text1, unsigned long len2, wchar_t* text2,
                         bool newQuery);
  double ComputeStrOvrlp(unsigned long len1, wchar_t* text1, unsigned long len2, wchar_t* text2,
                         bool newQuery, double* fraction, unsigned long* count, _clustEx* clusters);
  // Compares the text as candidate with the prepared query;
  // Rivo1::RivoException(554) when none is prepared.
  double ComputeStrOvrlp(unsigned long len, char* text);
  double ComputeStrOvrlp(unsigned long len, wchar_t* text);

  // Parameters, in the order the scorer holds them.
  double PrmAlfa = 0.01;
  short PrmBase = 13;
  short PrmBase2 = 10;
  short PrmBegin = 0;
  short PrmEnd = 0;
  short PrmEndLen = 1;
  short PrmInsert = 7;
  short PrmDelete = 7;
  short PrmTranspose = 11;
  short PrmSubstitution = 11;
  short PrmJoinClust = 27;
  short PrmJoin2Clust = 31;
  short PrmSubstDelete = 11;
  short PrmSubstInsert = 11;
  short PrmJoinLen = 9;
  bool QueryHasWildCard = false;
  bool IgnoreCase = false;
  bool ArraysReady = false;
  bool QueryReady = false;
  unsigned short AlphabetSize = 256;
  unsigned char PrmMaxLen = 64;
  unsigned char StrBeginChar = '_';
  unsigned char StrEndChar = '_';
  unsigned char WordDelim = ' ';
  unsigned char WildCard = '?';

  static constexpr unsigned long kBufferSize = 256;

 private:
  struct Cell {
    int16_t d;
    int16_t k;
  };

  int16_t Score(int d, int k) const;
  uint16_t Chain(int d, int k) const;
  int16_t& ScoreRef(int d, int k) { return scoreMatrix_[static_cast<size_t>(d) * PrmMaxLen + k]; }
  uint16_t& ChainRef(int d, int k) { return chainMatrix_[static_cast<size_t>(d) * PrmMaxLen + k]; }
  bool InBand(int d) const { return minLen_ <= d && d < maxLen_; }
  void Touch(int d, int k);
  void SeedCell(int q, int i, int16_t value, int endSpan);
  // The cell rule; false when the visit loop has to stop.
  bool VisitCell(int d, int k, bool matchScan);
  void RegisterCluster(uint16_t chain, int startD, int startK);
  bool PrepareQuery(unsigned long len, const unsigned char* text);
  void ResetTouched();

  std::unique_ptr<uint8_t[]> positionLists_;   // AlphabetSize x PrmMaxLen
  std::unique_ptr<int16_t[]> scoreMatrix_;     // 2 PrmMaxLen x PrmMaxLen
  std::unique_ptr<uint16_t[]> chainMatrix_;    // 2 PrmMaxLen x PrmMaxLen
  std::unique_ptr<_clustEx[]> clusterTable_;   // PrmMaxLen x PrmMaxLen
  std::unique_ptr<int16_t[]> chainToCluster_;  // PrmMaxLen
  std::unique_ptr<Cell[]> touched_;            // cells written by one comparison
  size_t touchedCount_ = 0;
  size_t touchedCapacity_ = 0;
  unsigned char queryBuf_[kBufferSize] = {};
  int32_t queryLen_ = 0;
  unsigned char candBuf_[kBufferSize] = {};
  int32_t candLen_ = 0;

  // State of the comparison in progress.
  int minLen_ = 0;
  int maxLen_ = 0;
  uint16_t nextChain_ = 1;
  int clusterCount_ = 0;
};

}  // namespace Tarn
