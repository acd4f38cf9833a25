// The system's members of MatchResult: the member-wise copy (the match
// regions element by element). The reference count is the host's and is not
// copied.
#include "tarn/MatchResult.h"

namespace Tarn {

MatchResult::MatchResult(const MatchResult& other) { *this = other; }

MatchResult& MatchResult::operator=(const MatchResult& other) {
  if (this == &other) return *this;
  m_matchConfidence = other.m_matchConfidence;
  m_reserved1 = other.m_reserved1;
  m_filename = other.m_filename;
  for (int i = 0; i < 4; ++i) m_reserved2[i] = other.m_reserved2[i];
  m_localVectorWidth = other.m_localVectorWidth;
  m_localVectorHeight = other.m_localVectorHeight;
  m_reserved3[0] = other.m_reserved3[0];
  m_reserved3[1] = other.m_reserved3[1];
  m_reserved4 = other.m_reserved4;
  m_useLocalVectors = other.m_useLocalVectors;
  m_regions = other.m_regions;
  m_globalCorrection = other.m_globalCorrection;
  m_skewX = other.m_skewX;
  m_skewY = other.m_skewY;
  for (int i = 0; i < 4; ++i) m_stretch[i] = other.m_stretch[i];
  m_shiftX = other.m_shiftX;
  m_shiftY = other.m_shiftY;
  m_usedRegMode = other.m_usedRegMode;
  m_reserved5 = other.m_reserved5;
  return *this;
}

}  // namespace Tarn
