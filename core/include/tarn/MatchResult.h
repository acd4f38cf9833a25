// MatchResult: the outcome of registering a document page against a
// reference page, reference counted.
//
// Projection model (ProjectCoordinates maps a point of the reference page
// onto the document page, in place):
//   - With match regions: each region is a reference point (x, y) with a
//     shift (dx, dy), rounded to whole pixels when added. The point takes the
//     shift of the nearest region (Euclidean distance to the region's point;
//     on a tie the region added first): x' = x + dx, y' = y + dy. The three
//     floating-point values of a region are a score (an anchor finder's or a
//     re-match's measure of how well the region was found; the manual
//     anchors average it into a match confidence) and two weights; they are
//     kept and reported but do not take part in the projection.
//   - Without regions, with a global correction: x' = s0 * x + k0 * y + shiftX,
//     y' = k1 * x + s1 * y + shiftY (s0, s1 the first two stretch values,
//     k0, k1 the skew values; the last two stretch values are kept only),
//     rounded half away from zero.
//   - Otherwise the point stays where it is.
// Each projection costs O(number of regions).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

// Registration modes (bits): 1 by image, 2 by lines, 4 by OCR text.
enum RegType : int32_t {
  RegNone = 0,
  RegImage = 1,
  RegLines = 2,
  RegOCR = 4,
};

class TARN_EXPORT MatchResult {
 public:
  static MatchResult* Create();
  int32_t AddRefCount();
  int32_t Release();

  MatchResult(const MatchResult& other);
  MatchResult& operator=(const MatchResult& other);

  double GetMatchConfidence() const { return m_matchConfidence; }
  void SetMatchConfidence(double confidence) { m_matchConfidence = confidence; }
  const std::wstring& GetFilename() const { return m_filename; }
  void SetFilename(const std::wstring& name) { m_filename = name; }

  bool GetUseLocalVectors() const { return m_useLocalVectors; }
  void SetUseLocalVectors(bool use, int32_t width, int32_t height) {
    m_useLocalVectors = use;
    m_localVectorWidth = width;
    m_localVectorHeight = height;
  }

  unsigned int GetMatchRegionCount() const { return static_cast<unsigned int>(m_regions.size()); }
  void AddMatchRegion(int32_t x, int32_t y, double shiftX, double shiftY, double score, double weightX,
                      double weightY);
  // Throws CollectionException 1001 for an index outside the regions.
  void GetMatchRegion(unsigned int index, int32_t* x, int32_t* y, int32_t* shiftX, int32_t* shiftY,
                      double* score, double* weightX, double* weightY) const;

  void SetGlobalCorrectionAvailable(bool available) { m_globalCorrection = available; }
  void SetGlobalCorrectionSkew(double skewX, double skewY) {
    m_skewX = skewX;
    m_skewY = skewY;
  }
  void SetGlobalCorrectionStretch(double s0, double s1, double s2, double s3) {
    m_stretch[0] = s0;
    m_stretch[1] = s1;
    m_stretch[2] = s2;
    m_stretch[3] = s3;
  }
  void SetGlobalCorrectionShift(int32_t shiftX, int32_t shiftY) {
    m_shiftX = shiftX;
    m_shiftY = shiftY;
  }
  void GetGlobalCorrection(bool* available, double* skewX, double* skewY, double* s0, double* s1, double* s2,
                           double* s3, int32_t* shiftX, int32_t* shiftY) const {
    *available = m_globalCorrection;
    *skewX = m_skewX;
    *skewY = m_skewY;
    *s0 = m_stretch[0];
    *s1 = m_stretch[1];
    *s2 = m_stretch[2];
    *s3 = m_stretch[3];
    *shiftX = m_shiftX;
    *shiftY = m_shiftY;
  }

  RegType GetUsedRegMode() const { return m_usedRegMode; }
  void SetUsedRegMode(RegType mode) { m_usedRegMode = mode; }

  // The shift of the page as a whole: the global shift when a global
  // correction is available, else the mean region shift (rounded), else 0.
  int32_t GetShiftX() const;
  int32_t GetShiftY() const;

  void ProjectCoordinates(int32_t* x, int32_t* y) const;

 protected:
  MatchResult() = default;
  ~MatchResult() = default;

 private:
  struct Region {
    int32_t x, y, shiftX, shiftY;
    double score, weightX, weightY;
  };

  double m_matchConfidence = 0.0;
  double m_reserved1 = 0.0;
  std::wstring m_filename;
  int32_t m_reserved2[4] = {0, 0, 0, 0};
  int32_t m_localVectorWidth = 0;
  int32_t m_localVectorHeight = 0;
  double m_reserved3[2] = {1.0, 1.0};
  bool m_reserved4 = false;
  bool m_useLocalVectors = false;
  std::vector<Region> m_regions;
  bool m_globalCorrection = false;
  double m_skewX = 0.0;
  double m_skewY = 0.0;
  double m_stretch[4] = {1.0, 1.0, 1.0, 1.0};
  int32_t m_shiftX = 0;
  int32_t m_shiftY = 0;
  RegType m_usedRegMode = RegNone;
  int32_t m_reserved5 = 0;
  std::atomic<int32_t> m_refCount{0};
};

}  // namespace Tarn
