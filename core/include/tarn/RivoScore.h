// Codecs of the record-search engine's packed values: the 16-bit score that
// results and edges carry, and the index word that packs a module number and
// a position into 32 bits.
//
// A score in [0, 1.3107] is kept as floor(score x 50000) in 16 bits and read
// back as the stored count x 2e-05, rounded to a float; 1.0 is stored as
// 50000. The product goes through a 32-bit integer on its way into 16 bits,
// so a value outside the 16-bit range wraps as the engine's stored indexes
// expect; a product outside the 32-bit range (or not a number) becomes 0.
#pragma once

#include <cmath>
#include <cstdint>

#include "tarn/platform/Export.h"

namespace Rivo2 {

// The stored count of one score unit.
inline constexpr double kScoreScale = 50000.0;
// The score of one stored count, 1 / kScoreScale.
inline constexpr double kScoreUnit = 2e-05;

inline uint16_t EncodeScore(double score) {
  const double scaled = std::floor(score * kScoreScale);
  // Outside the 32-bit range the conversion has no defined value; the
  // processor's answer there is the indefinite integer, whose low 16 bits are 0.
  if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) return 0;
  return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(scaled)));
}

inline float DecodeScore(uint16_t stored) { return static_cast<float>(stored * kScoreUnit); }

// Checks the two values of an index word before it is set; throws
// RivoException (kRivoErrorIndexArgs) when the first does not fit its 9 bits
// or the second its 23 bits.
TARN_EXPORT void ValidateRWIndexArgs(uint32_t first, uint32_t second);

// One 32-bit word: bits 0-8 hold the first value, bits 9-31 the second.
class TARN_EXPORT RWIndex_t {
 public:
  static constexpr uint32_t kFirstBits = 9;
  static constexpr uint32_t kFirstMask = 0x1FF;
  static constexpr uint32_t kSecondLimit = 1u << (32 - kFirstBits);

  RWIndex_t() = default;
  RWIndex_t(uint32_t first, uint32_t second) { Set(first, second); }

  void Set(uint32_t first, uint32_t second) {
    ValidateRWIndexArgs(first, second);
    packed_ = (first & kFirstMask) | (second << kFirstBits);
  }
  uint32_t GetFirst() const { return packed_ & kFirstMask; }
  uint32_t GetSecond() const { return packed_ >> kFirstBits; }
  uint32_t GetPacked() const { return packed_; }

  bool operator==(const RWIndex_t& other) const { return packed_ == other.packed_; }

 private:
  uint32_t packed_ = 0;
};

}  // namespace Rivo2
