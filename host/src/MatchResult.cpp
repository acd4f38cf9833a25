// The host's members of MatchResult: creation, reference counting, match
// regions and the projection model described in tarn/MatchResult.h.
#include "tarn/MatchResult.h"

#include <cmath>
#include <new>

#include "internal/RefCount.h"
#include "tarn/Exceptions.h"

namespace Tarn {
namespace {

// Rounds half away from zero into the 32-bit range.
int32_t RoundToLong(double v) {
  double r = std::round(v);
  // Written as a negated comparison because every comparison with NaN is false. The limits are
  // tested before the cast, which is undefined for values out of range.
  if (!(r > -2147483648.0)) return INT32_MIN;  // also NaN
  if (r > 2147483647.0) return INT32_MAX;
  return int32_t(r);
}

}  // namespace

// The new object already carries a reference for the caller, who gives it back with Release.
MatchResult* MatchResult::Create() {
  MatchResult* result = new (std::nothrow) MatchResult();
  if (!result) throw BaseException(5);
  result->AddRefCount();
  return result;
}

int32_t MatchResult::AddRefCount() { return m_refCount.fetch_add(1) + 1; }

// fetch_sub returns the old value, so the new count is known without a second read that another
// thread could disturb.
int32_t MatchResult::Release() {
  int32_t count = m_refCount.fetch_sub(1) - 1;
  if (count <= 0) delete this;
  return count;
}

void MatchResult::AddMatchRegion(int32_t x, int32_t y, double shiftX, double shiftY, double score,
                                 double weightX, double weightY) {
  // Shifts are rounded when stored, so averages are built from whole pixels: two shifts of 1.4 are
  // kept as 1 and average to 1.
  m_regions.push_back({x, y, RoundToLong(shiftX), RoundToLong(shiftY), score, weightX, weightY});
}

void MatchResult::GetMatchRegion(unsigned int index, int32_t* x, int32_t* y, int32_t* shiftX, int32_t* shiftY,
                                 double* score, double* weightX, double* weightY) const {
  // The element is looked up before any output is written. All seven pointers must be valid.
  const Region& r = detail::ElementAt(m_regions, index);
  *x = r.x;
  *y = r.y;
  *shiftX = r.shiftX;
  *shiftY = r.shiftY;
  *score = r.score;
  *weightX = r.weightX;
  *weightY = r.weightY;
}

int32_t MatchResult::GetShiftX() const {
  // The global correction wins over the regions here; with neither, the shift is 0. Otherwise it
  // is the plain mean, without the weights: shifts of 3 and 4 give 3.5, so 4.
  if (m_globalCorrection || m_regions.empty()) return m_globalCorrection ? m_shiftX : 0;
  double sum = 0;
  for (const Region& r : m_regions) sum += r.shiftX;
  return RoundToLong(sum / double(m_regions.size()));
}

int32_t MatchResult::GetShiftY() const {
  if (m_globalCorrection || m_regions.empty()) return m_globalCorrection ? m_shiftY : 0;
  double sum = 0;
  for (const Region& r : m_regions) sum += r.shiftY;
  return RoundToLong(sum / double(m_regions.size()));
}

void MatchResult::ProjectCoordinates(int32_t* x, int32_t* y) const {
  // Both inputs are copied first, because *x is overwritten before the new *y is computed from the
  // old x.
  double px = *x, py = *y;
  // Regions come before the global correction here, the reverse of GetShiftX. The point moves by
  // the shift of the nearest region alone.
  if (!m_regions.empty()) {
    const Region* best = &m_regions[0];
    double bestDistance = -1.0;
    for (const Region& r : m_regions) {
      double dx = px - r.x, dy = py - r.y;
      double d = dx * dx + dy * dy;
      // Squared distances suffice for comparing. The negative start value accepts the first
      // region, and on a tie the earlier one stays.
      if (bestDistance < 0.0 || d < bestDistance) {
        bestDistance = d;
        best = &r;
      }
    }
    *x = RoundToLong(px + best->shiftX);
    *y = RoundToLong(py + best->shiftY);
    return;
  }
  // Without regions or a global correction the point is left unchanged.
  if (m_globalCorrection) {
    *x = RoundToLong(m_stretch[0] * px + m_skewX * py + m_shiftX);
    *y = RoundToLong(m_skewY * px + m_stretch[1] * py + m_shiftY);
  }
}

}  // namespace Tarn
