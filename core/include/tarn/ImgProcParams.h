// ImgProcParams: the parameters of the image comparisons behind automatic
// registration (maximum grey value, block size, maximum tics, clips) and the
// tables built from them once: two sum tables of maxVal + 1 entries (the
// value times the block width, and times the block height) and a table of
// kTrigRows rows of cos and sin for each degree. Reference counted; Create
// returns one reference, or null when no memory is returned.
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT ImgProcParams {
 public:
  static constexpr int kTrigRows = 360;

  static ImgProcParams* Create(unsigned char maxVal = 255, unsigned char blockWidth = 1,
                               unsigned char blockHeight = 1, unsigned char maxTics = 1,
                               unsigned char clips = 5);
  explicit ImgProcParams(unsigned char maxVal = 255, unsigned char blockWidth = 1,
                         unsigned char blockHeight = 1, unsigned char maxTics = 1, unsigned char clips = 5);
  ImgProcParams(const ImgProcParams& other) = delete;
  ImgProcParams& operator=(const ImgProcParams& other) = delete;
  ~ImgProcParams();

  int32_t AddRefCount();
  int32_t Release();

  unsigned char GetMaxVal() const { return maxVal_; }
  unsigned char GetBlockWidth() const { return blockWidth_; }
  unsigned char GetBlockHeight() const { return blockHeight_; }
  unsigned char GetMaxTics() const { return maxTics_; }
  unsigned char GetClips() const { return clips_; }
  const uint16_t* GetSumTable0() const { return sumTable0_.data(); }
  const uint16_t* GetSumTable1() const { return sumTable1_.data(); }
  double** GetTrigTable() { return trigRows_.data(); }

 private:
  unsigned char maxVal_, blockWidth_, blockHeight_, maxTics_, clips_;
  std::vector<uint16_t> sumTable0_;
  std::vector<uint16_t> sumTable1_;
  std::vector<double> trigValues_;
  std::vector<double*> trigRows_;
  int32_t refCount_ = 0;
};

}  // namespace Tarn
