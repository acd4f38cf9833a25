// NmrOvrlpEx: the number overlap scorer of the address evaluator. It rates
// how well two short digit strings agree (a zip code read from a document
// against the zip code of a database record), 0.0 to 1.0.
//
// How it works. As in StrOvrlpEx, every pair of equal characters (the low
// bytes of the UTF-16 units) is a cell on diagonal d = i - q + len1 - 1 at
// step k = min(i, q), found through per-character position lists of the
// query. Cells are chained along and across diagonals at the costs of the
// parameters; a cell is linked only when a predecessor raises its score. The
// texts are not framed, not cut and not folded; there is no wildcard, no
// cluster joining and no curve: the result is the best cluster's score (only
// clusters above 3 x PrmBase count) as a share of PrmBase x len1, scaled by
// the length-difference weight PrmAlfa (0.0 by default). Scores are 16-bit.
//
// Choices: a comparison whose text is longer than MaxStrLen, or that would
// need more chain ids than the work arrays hold, is refused with 0.0 (the
// arrays are sized by MaxStrLen). Clusters of equal score keep their
// registration order (only the best score is used).
//
// Cost: O(number of equal-character pairs) per comparison; the work arrays
// (about 100 KB with the default capacity of 96) are allocated once by
// InitArrays and only the cells written are cleared afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "tarn/ClustEx.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT NmrOvrlpEx {
 public:
  NmrOvrlpEx() = default;
  ~NmrOvrlpEx();
  NmrOvrlpEx(const NmrOvrlpEx&) = delete;
  // Copies every parameter; the target keeps work arrays of its own.
  NmrOvrlpEx& operator=(const NmrOvrlpEx& other);

  // Set before InitArrays; not changed while the arrays are allocated.
  void SetMaxStrLen(unsigned char value) { MaxStrLen = value; }
  void SetMaxStrDiff(unsigned char value) { MaxStrDiff = value; }

  // Allocates what is not yet allocated; Rivo1::RivoException(5) on failure.
  void InitArrays();
  void Clear();

  // text1 is the query, text2 the candidate; newQuery false reuses the
  // position lists of the previous query, whose length must equal len1.
  double ComputeNmrOvrlp(unsigned long len1, wchar_t* text1, unsigned long len2, wchar_t* text2,
                         bool newQuery);

  double PrmAlfa = 0.0;
  short PrmBase = 7;
  short PrmInsert = 7;
  short PrmDelete = 7;
  short PrmTranspose = 7;
  short PrmSubstitution = 7;
  unsigned short AlphabetSize = 256;
  unsigned char MaxStrLen = 96;
  unsigned char MaxStrDiff = 4;

 private:
  int16_t Score(int d, int k) const;
  uint16_t Chain(int d, int k) const;
  size_t At(int d, int k) const { return static_cast<size_t>(d) * width_ + static_cast<size_t>(k); }

  std::unique_ptr<uint8_t[]> positionLists_;
  std::unique_ptr<int16_t[]> scoreMatrix_;
  std::unique_ptr<uint16_t[]> chainMatrix_;
  std::unique_ptr<_clustEx[]> clusterTable_;
  std::unique_ptr<int16_t[]> chainToCluster_;
  size_t width_ = 0;         // MaxStrLen when the arrays were allocated
  unsigned long queryLen_ = 0;  // length of the query whose lists are built
};

}  // namespace Tarn
