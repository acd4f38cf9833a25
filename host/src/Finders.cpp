// The anchor finders' searches (models in tarn/Finders.h).
#include "tarn/Finders.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "internal/BlackComponents.h"
#include "tarn/BitonalMatch.h"
#include "tarn/Exceptions.h"
#include "tarn/Held.h"
#include "tarn/Image.h"
#include "tarn/LinesDetection.h"
#include "tarn/MatchResult.h"
#include "tarn/RecogProfile.h"
#include "tarn/XDocChars.h"
#include "tarn/ZoneRecognizing.h"

namespace Tarn {
namespace {

template <typename T>
T* CreateFinder() {
  // Allocation failure is turned into the library's own exception instead of std::bad_alloc. The
  // reference added below is the caller's and is given back through Release.
  T* finder = new (std::nothrow) T();
  if (finder == nullptr) throw BaseException(5);
  finder->AddRefCount();
  return finder;
}

// Millimetres to pixels, kept within +-2^30 whatever the settings hold.
int32_t Px(double mm, double resolution) {
  // At 300 dpi, 1 mm is 11.81 and rounds to 12 pixels.
  const double v = mm / 25.4 * resolution;
  // The comparison is negated so that NaN, which fails every comparison, ends here and not in
  // lround.
  if (!(v > -1073741824.0)) return -1073741824;  // also NaN
  if (v > 1073741824.0) return 1073741824;
  return int32_t(std::lround(v));
}

// The finders test this first, so the code behind it can rely on a bitonal image with at least one
// pixel.
bool Searchable(const Image* image) {
  return image != nullptr && image->IsBinary() && image->GetImageWidth() > 0 && image->GetImageHeight() > 0;
}

// The one region of a found anchor: the reference point, the shift to the
// found point on the document page, the score.
MatchResult* FoundAt(int64_t referenceX, int64_t referenceY, int64_t foundX, int64_t foundY, double score,
                     double threshold) {
  // Written negated so that a NaN score is refused too. Null is the finders' answer for "no
  // match".
  if (!(score >= threshold)) return nullptr;
  // Halving the range leaves room to add or subtract two such coordinates without overflow. The
  // shift below is taken from the unbounded values.
  auto bounded = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
  Held<MatchResult> result(MatchResult::Create());
  result->AddMatchRegion(bounded(referenceX), bounded(referenceY), double(foundX - referenceX),
                         double(foundY - referenceY), score, 1.0, 1.0);
  result->SetMatchConfidence(score);
  return result.Take();
}

double Distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

}  // namespace

LinePatternFinder* LinePatternFinder::Create() { return CreateFinder<LinePatternFinder>(); }
SolidBlackBoxFinder* SolidBlackBoxFinder::Create() { return CreateFinder<SolidBlackBoxFinder>(); }
BlobFinder* BlobFinder::Create() { return CreateFinder<BlobFinder>(); }
TextFinder* TextFinder::Create() { return CreateFinder<TextFinder>(); }

#define TARN_FINDER_RELEASE(Class)     \
  int32_t Class::Release() {           \
    const int32_t left = --ref_.count; \
    if (left <= 0) delete this;        \
    return left;                       \
  }
TARN_FINDER_RELEASE(LinePatternFinder)
TARN_FINDER_RELEASE(SolidBlackBoxFinder)
TARN_FINDER_RELEASE(BlobFinder)
TARN_FINDER_RELEASE(TextFinder)
#undef TARN_FINDER_RELEASE

// Line patterns -------------------------------------------------------------------------------

MatchResult* LinePatternFinder::Match(int32_t patternType, Image* search, int32_t, int32_t, int32_t, int32_t,
                                      int32_t, int32_t, int32_t, int32_t, int32_t areaLeft, int32_t areaTop,
                                      int32_t mappedLeft, int32_t mappedTop, int32_t centreX, int32_t centreY,
                                      double minWidthMM, double maxWidthMM, double minHeightMM, double maxHeightMM) {
  if (!Searchable(search)) return nullptr;
  // An image without a usable resolution is treated as 300 dpi, so that the millimetre limits can
  // still be converted.
  const double xRes = search->GetXResolution() > 0 ? search->GetXResolution() : 300.0;
  const double yRes = search->GetYResolution() > 0 ? search->GetYResolution() : 300.0;
  const int32_t w = int32_t(search->GetImageWidth()), h = int32_t(search->GetImageHeight());

  Held<LinesDetection> held(LinesDetection::Create());
  LinesDetection* detector = held.object;
  // Unset minimum lengths fall back to 3 mm. The minimum run is at most 1 mm and shrinks with a
  // smaller minimum length, so that short lines asked for are not lost at the run stage.
  detector->SetMinHorLineLenMM(minWidthMM > 0 ? minWidthMM : 3.0);
  detector->SetMinVerLineLenMM(minHeightMM > 0 ? minHeightMM : 3.0);
  detector->SetMinHorRunLenMM(std::min(1.0, minWidthMM > 0 ? minWidthMM : 1.0));
  detector->SetMinVerRunLenMM(std::min(1.0, minHeightMM > 0 ? minHeightMM : 1.0));
  detector->SetDetectHorDotLines(false);
  detector->SetDetectHorCombs(false);
  detector->SetDetectVerCombs(false);
  if (!detector->DetectLines(search, 0, 0, w, h)) return nullptr;

  // A limit of zero or less is off, and the 1e-9 absorbs rounding at the limits. Both end pixels
  // belong to a line, hence the + 1 at the calls: x1 = 0 and x2 = 299 are 300 pixels, or 25.4 mm
  // at 300 dpi.
  auto lengthOk = [](int32_t pixels, double resolution, double minMM, double maxMM) {
    const double mm = pixels / resolution * 25.4;
    return (minMM <= 0 || mm >= minMM - 1e-9) && (maxMM <= 0 || mm <= maxMM + 1e-9);
  };
  std::vector<sLineInfo> horizontal, vertical;
  for (unsigned i = 0; i < detector->GetHorLinesCount(); ++i) {
    const sLineInfo& l = detector->GetHorLine(i);
    if (lengthOk(l.x2 - l.x1 + 1, xRes, minWidthMM, maxWidthMM)) horizontal.push_back(l);
  }
  for (unsigned i = 0; i < detector->GetVerLinesCount(); ++i) {
    const sLineInfo& l = detector->GetVerLine(i);
    if (lengthOk(l.y2 - l.y1 + 1, yRes, minHeightMM, maxHeightMM)) vertical.push_back(l);
  }
  // True for a line that reaches the edge of the search image, where it may have been cut off.
  // Such lines count only when canTouchBorder_ is set.
  auto touches = [&](const sLineInfo& l) { return l.x1 <= 0 || l.y1 <= 0 || l.x2 >= w - 1 || l.y2 >= h - 1; };

  bool found = false;
  double bestX = 0, bestY = 0, bestDistance = 0;
  // Keeps the candidate nearest to the expected centre, measured in pixels of the search image.
  // The strict comparison lets the first of two equally near ones win.
  auto consider = [&](double x, double y) {
    const double d = Distance(x, y, centreX, centreY);
    if (!found || d < bestDistance) {
      found = true;
      bestX = x;
      bestY = y;
      bestDistance = d;
    }
  };
  // 512 asks for a single horizontal line and 1024 for a single vertical one, each located by its
  // midpoint. Other values ask for a junction of two lines.
  if (patternType == 512) {
    for (const sLineInfo& l : horizontal)
      if (canTouchBorder_ || !touches(l)) consider((l.x1 + l.x2) / 2.0, (l.y1 + l.y2) / 2.0);
  } else if (patternType == 1024) {
    for (const sLineInfo& l : vertical)
      if (canTouchBorder_ || !touches(l)) consider((l.x1 + l.x2) / 2.0, (l.y1 + l.y2) / 2.0);
  } else {
    for (const sLineInfo& hl : horizontal) {
      if (!canTouchBorder_ && touches(hl)) continue;
      for (const sLineInfo& vl : vertical) {
        if (!canTouchBorder_ && touches(vl)) continue;
        const int32_t tolerance = std::max({3 * std::max(hl.width, vl.width), Px(1.0, xRes), 2});
        // The junction takes its x from the vertical line and its y from the horizontal one, so
        // slightly slanted lines still give a single point.
        const double jx = (vl.x1 + vl.x2) / 2.0, jy = (hl.y1 + hl.y2) / 2.0;
        if (jx < hl.x1 - tolerance || jx > hl.x2 + tolerance || jy < vl.y1 - tolerance || jy > vl.y2 + tolerance)
          continue;
        // A line is an arm on a side only if it runs past the junction by more than the tolerance.
        // With a tolerance of 12, a horizontal line from 100 to 400 and a junction at x = 102,
        // left is false (2) and right is true (298).
        const bool left = jx - hl.x1 > tolerance, right = hl.x2 - jx > tolerance;
        const bool up = jy - vl.y1 > tolerance, down = vl.y2 - jy > tolerance;
        int32_t shape = 0;
        const int arms = int(left) + int(right) + int(up) + int(down);
        // Four arms are a cross. Three arms are told apart by the missing one: up 16, down 32,
        // left 64, right 128.
        if (arms == 4) shape = 256;
        else if (arms == 3) shape = !up ? 16 : !down ? 32 : !left ? 64 : 128;
        else if (arms == 2 && (left != right)) shape = (right && down) ? 1 : (left && down) ? 2 : (right && up) ? 4 : 8;
        // Two arms form a corner only if exactly one is horizontal: right and down 1, left and
        // down 2, right and up 4, left and up 8. Two arms on the same axis are a line running
        // through and keep shape 0.
        if (shape == patternType) consider(jx, jy);
      }
    }
  }
  if (!found) return nullptr;
  // The score falls with the distance from the expected centre, relative to the image diagonal: 50
  // pixels off in a 300 by 400 image, diagonal 500, gives 0.9.
  const double score = std::max(0.0, 1.0 - bestDistance / std::hypot(double(w), double(h)));
  // The reference lies in the defined area and the found point in the mapped one, so the reported
  // shift also contains the offset between the two areas.
  return FoundAt(int64_t(areaLeft) + centreX, int64_t(areaTop) + centreY, int64_t(mappedLeft) + std::lround(bestX),
                 int64_t(mappedTop) + std::lround(bestY), score, threshold_);
}

// Solid black boxes -----------------------------------------------------------------------------

MatchResult* SolidBlackBoxFinder::Match(Image* search, int32_t, int32_t, int32_t, int32_t, int32_t anchorLeft,
                                        int32_t anchorTop, int32_t anchorWidth, int32_t anchorHeight,
                                        int32_t areaLeft, int32_t areaTop, int32_t mappedLeft, int32_t mappedTop) {
  if (!Searchable(search)) return nullptr;
  const double xRes = search->GetXResolution() > 0 ? search->GetXResolution() : 300.0;
  const double yRes = search->GetYResolution() > 0 ? search->GetYResolution() : 300.0;
  const int32_t w = int32_t(search->GetImageWidth()), h = int32_t(search->GetImageHeight());
  // Without a configured limit the anchor's size sets it, from half to one and a half times: an
  // anchor 40 pixels wide accepts boxes of 20 to 60. With no anchor width either, the image width
  // is the upper limit.
  const int64_t minW = minWidth_ > 0 ? Px(minWidth_, xRes) : anchorWidth / 2;
  const int64_t maxW = maxWidth_ > 0 ? Px(maxWidth_, xRes) : (anchorWidth > 0 ? int64_t(anchorWidth) * 3 / 2 : w);
  const int64_t minH = minHeight_ > 0 ? Px(minHeight_, yRes) : anchorHeight / 2;
  const int64_t maxH = maxHeight_ > 0 ? Px(maxHeight_, yRes) : (anchorHeight > 0 ? int64_t(anchorHeight) * 3 / 2 : h);
  // The anchor's position is relative to the search area; areaLeft and areaTop are added only for
  // the result.
  const double expectX = anchorLeft + anchorWidth / 2.0, expectY = anchorTop + anchorHeight / 2.0;

  // Every 8-connected region once, in the order of its first pixel.
  bool found = false;
  double bestX = 0, bestY = 0, bestDistance = 0, bestScore = 0;
  for (const detail::BlackComponent& c : detail::FindBlackComponents(*search)) {
    const int32_t bw = c.right - c.left + 1, bh = c.bottom - c.top + 1;
    if (bw < minW || bw > maxW || bh < minH || bh > maxH) continue;
    // The share of black pixels in the bounding box. A solid box comes near 1, while a frame or
    // slanted stroke of the same size stays low and fails the threshold.
    const double fill = double(c.pixels) / (double(bw) * double(bh));
    if (!(fill >= threshold_)) continue;
    const double cx = c.left + bw / 2.0, cy = c.top + bh / 2.0;
    const double d = Distance(cx, cy, expectX, expectY);
    // The nearest box that passes size and fill wins, not the fullest; its fill is then reported
    // as the score.
    if (!found || d < bestDistance) {
      found = true;
      bestX = cx, bestY = cy, bestDistance = d, bestScore = fill;
    }
  }
  if (!found) return nullptr;
  return FoundAt(int64_t(areaLeft) + std::lround(expectX), int64_t(areaTop) + std::lround(expectY),
                 int64_t(mappedLeft) + std::lround(bestX), int64_t(mappedTop) + std::lround(bestY), bestScore,
                 threshold_);
}

// Blobs -------------------------------------------------------------------------------------------

MatchResult* BlobFinder::Match(Image* search, Image* source, int32_t, int32_t, int32_t, int32_t, int32_t blobLeft,
                               int32_t blobTop, int32_t blobWidth, int32_t blobHeight, int32_t anchorLeft,
                               int32_t anchorTop, int32_t anchorWidth, int32_t anchorHeight, int32_t areaLeft,
                               int32_t areaTop, int32_t mappedLeft, int32_t mappedTop) {
  if (!Searchable(search) || !Searchable(source) || blobWidth <= 0 || blobHeight <= 0) return nullptr;
  const BitonalMatcher matcher(source, search);
  const int32_t rangeX = int32_t(search->GetImageWidth()), rangeY = int32_t(search->GetImageHeight());
  // The shift that would put the blob's top left corner on the anchor's. A blob at 100 in the
  // source with an anchor at 30 gives -70.
  const int64_t guessX = int64_t(anchorLeft) - blobLeft, guessY = int64_t(anchorTop) - blobTop;
  // Keeps the narrowing to 32 bits below exact and leaves headroom for adding the search range to
  // the guess.
  if (std::abs(guessX) > INT32_MAX / 4 || std::abs(guessY) > INT32_MAX / 4) return nullptr;
  // The ranges are the full width and height of the search image, so the guess is a starting point
  // and does not confine the blob to the anchor's surroundings.
  const BitonalWindowMatch m =
      matcher.MatchWindow(blobLeft, blobTop, blobWidth, blobHeight, int32_t(guessX), int32_t(guessY), rangeX, rangeY);
  if (!m.measured) return nullptr;
  // The blob lies in the search image at (blobLeft + shift, blobTop + shift).
  const int64_t foundX = int64_t(mappedLeft) + blobLeft + m.shiftX + blobWidth / 2;
  const int64_t foundY = int64_t(mappedTop) + blobTop + m.shiftY + blobHeight / 2;
  // The reference is the centre of the anchor and the found point the centre of the blob.
  // Agreement is cut off at zero so that a negative value is not reported as a score.
  return FoundAt(int64_t(areaLeft) + anchorLeft + anchorWidth / 2, int64_t(areaTop) + anchorTop + anchorHeight / 2,
                 foundX, foundY, std::max(0.0, m.agreement), threshold_);
}

// Text ---------------------------------------------------------------------------------------------

MatchResult* TextFinder::Match(Image* search, int32_t, int32_t, int32_t, int32_t, std::wstring keyword,
                               ZoneRecogProfile* profile, int32_t anchorLeft, int32_t anchorTop, int32_t anchorWidth,
                               int32_t anchorHeight, int32_t areaLeft, int32_t areaTop, int32_t mappedLeft,
                               int32_t mappedTop) {
  // An empty keyword must be refused here: find would report it at position 0, and keyword.size()
  // - 1 below would wrap around.
  if (!Searchable(search) || profile == nullptr || keyword.empty()) return nullptr;
  Held<ZoneRecognizing> heldRecognizing(ZoneRecognizing::Create());
  Held<XDocChars> heldChars(XDocChars::Create());
  ZoneRecognizing* recognizing = heldRecognizing.object;
  XDocChars* chars = heldChars.object;
  std::wstring text;
  double confidence = 0.0;
  const int32_t code = recognizing->Recognize(search, profile, 0, 0, int32_t(search->GetImageWidth()),
                                              int32_t(search->GetImageHeight()), text, confidence, chars, false,
                                              nullptr);
  if (code < 0) return nullptr;
  // The characters' texts joined, with the character each position comes from.
  std::wstring joined;
  std::vector<unsigned> owner;
  for (unsigned i = 0; i < chars->GetCount(); ++i) {
    const std::wstring& t = chars->GetItem(int32_t(i))->GetText();
    joined += t;
    // One character record may carry several letters. The texts "T", "ot" and "al" join to "Total"
    // with owners 0, 1, 1, 2, 2.
    owner.insert(owner.end(), t.size(), i);
  }
  // An exact, case-sensitive search; only the first occurrence is used.
  const size_t at = joined.find(keyword);
  if (at == std::wstring::npos) return nullptr;
  // Translates text positions back to character records. In "Total" above, "tal" starts at
  // position 2, so it runs from record 1 to record 2, and the whole of record 1 counts, its "o"
  // included.
  const unsigned first = owner[at], last = owner[at + keyword.size() - 1];
  int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
  double sum = 0;
  // The box is the union of all records in the span; r and b lie one past the last pixel. A record
  // with empty text inside the span owns no position but still counts in the box and the average.
  for (unsigned i = first; i <= last; ++i) {
    const XDocChar* c = chars->GetItem(int32_t(i));
    l = std::min<int64_t>(l, c->GetLeft());
    t = std::min<int64_t>(t, c->GetTop());
    r = std::max<int64_t>(r, int64_t(c->GetLeft()) + c->GetWidth());
    b = std::max<int64_t>(b, int64_t(c->GetTop()) + c->GetHeight());
    sum += c->GetConf();
  }
  // The mean confidence of the records in the span; a span holds at least one, so the divisor is
  // never zero.
  const double score = sum / double(last - first + 1);
  return FoundAt(int64_t(areaLeft) + anchorLeft + anchorWidth / 2, int64_t(areaTop) + anchorTop + anchorHeight / 2,
                 int64_t(mappedLeft) + (l + r) / 2, int64_t(mappedTop) + (t + b) / 2, score, threshold_);
}

}  // namespace Tarn
