// StrOvrlpEx: the string overlap scorer of the address evaluator. It rates
// how well a query text and a candidate text agree, 0.0 to 1.0, tolerating
// missing, extra, swapped and replaced characters, split or joined words and
// a wildcard character in the query.
//
// How it works. Both texts are cut to PrmMaxLen - 3 characters (61 with the
// capacity of 64) and framed by a begin and an end character. Every pair of
// equal characters is a cell of a diagonal matrix: diagonal
// d = i - q + QueryLen - 1 (i the candidate index, q the query index), step
// k = min(i, q). Cells are seeded through the query's positions of each
// character, so only cells of equal characters are touched. Cells are then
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
// Layout. The query is kept as one 64-bit mask per character (bit q set
// where the query holds that character at index q), so the cells of one
// candidate character are the set bits of its mask, in ascending query order.
// Score and chain id of a cell sit side by side, row by step, one row holding
// the diagonals -1 to 2 x capacity: the cells the cell rule reads (diagonals
// d - 1 to d + 1 of the three steps before) lie at fixed offsets from the
// cell, and the guard diagonals read as empty without a bounds test.
// Without the wildcard every cell the rule reads comes earlier in the match
// scan's order (candidate index, then query index) than the cell itself, so
// seeding and chaining run as one pass over the cells of equal characters.
// The chaining itself stays one cell at a time: chain ids are handed out in
// the order of the visits and run out at 63, and clusters are registered in
// that order, so the order is part of the result, which a bit-parallel or
// vector form of the recurrence would have to replay.
//
// Cost: O(number of equal-character pairs) per comparison once the query is
// prepared (preparing it costs O(its length)), plus a full scan of
// (minLen + 1) x (len1 + len2) cells when the query holds the wildcard. The
// work arrays (about 70 KB) are allocated once per object; the cells written
// are cleared after each comparison, nothing else is reset per call. The
// capacity is fixed at 64 characters (PrmMaxLen, a constant).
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
  static constexpr unsigned char PrmMaxLen = 64;
  unsigned char StrBeginChar = '_';
  unsigned char StrEndChar = '_';
  unsigned char WordDelim = ' ';
  unsigned char WildCard = '?';

  static constexpr unsigned long kBufferSize = 256;

 private:
  // One cell of the matrices: its score and its chain id (0 = none).
  struct Cell {
    int16_t score;
    uint16_t chain;
  };
  // Characters the work arrays hold, begin and end characters included.
  static constexpr int kCapacity = 64;
  // Cells of one step: the diagonals -1 to 2 x kCapacity, the outer two
  // never written, so that a neighbour one diagonal off always exists.
  static constexpr int kRowWidth = 2 * kCapacity + 2;

  // The chaining of one comparison, with its own copies of the parameters.
  struct Scan;

  template <typename Char>
  bool PrepareQuery(unsigned long len, const Char* text);
  template <typename Char>
  double Core(unsigned long len1, const Char* text1, unsigned long len2, const Char* text2, bool newQuery,
              double* fraction, unsigned long* count, _clustEx* clusters);
  // The comparison of the framed candidate with the prepared query.
  double Compare(unsigned long len1, unsigned long len2, double* fraction, unsigned long* count, _clustEx* clusters);
  // The clusters, the overlaps among them and the curve.
  double ScoreClusters(int16_t endBonus, double* fraction, unsigned long* count, _clustEx* clusters);

  std::unique_ptr<uint64_t[]> queryMasks_;     // 256 masks of query indices
  std::unique_ptr<Cell[]> cells_;              // kCapacity steps x kRowWidth diagonals
  std::unique_ptr<_clustEx[]> clusterTable_;   // kCapacity x kCapacity
  std::unique_ptr<int16_t[]> chainToCluster_;  // kCapacity
  std::unique_ptr<uint16_t[]> written_;        // offsets of the cells a match scan wrote
  size_t writtenCount_ = 0;
  unsigned char queryBuf_[kBufferSize] = {};
  int32_t queryLen_ = 0;
  unsigned char candBuf_[kBufferSize] = {};
  int32_t candLen_ = 0;

  // State of the comparison in progress.
  int minLen_ = 0;
  int clusterCount_ = 0;
};

}  // namespace Tarn
