// AdvZoneLoc: zone preparation (placing a zone on its page and cutting,
// cleaning, fitting, blanking out, clamping and turning its image), each
// stage a function with the records PreparedZone, CutOut and FitChanges
// between them, the unit conversions and the image caches (see
// AdvZoneLocRun.h).
//
// Memory: the page image is shared, never copied; the working image is the
// page until the cut-out, which is only as large as the zone with its
// border-fit margins.
#include <algorithm>
#include <climits>

#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocRun.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/COMR.h"
#include "tarn/Exceptions.h"
#include "tarn/FormDef.h"
#include "tarn/Held.h"
#include "tarn/Image.h"
#include "tarn/ImageCleanupProfile.h"
#include "tarn/ImageCleanupProfiles.h"
#include "tarn/ImagePreprocessing.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/XDocZone.h"

namespace Tarn {

int32_t RoundHalfAwayFromZero(double x) {
  const double r = x >= 0 ? x + 0.5 : x - 0.5;
  if (!(r > double(INT32_MIN))) return INT32_MIN;  // also NaN
  if (r >= double(INT32_MAX)) return INT32_MAX;
  return int32_t(r);
}

int32_t MillimetresToPixels(double mm, double resolution) { return RoundHalfAwayFromZero(mm / 25.4 * resolution); }

double PixelsToMillimetres(double pixels, double resolution) { return pixels / resolution * 25.4; }

double MillimetresToPixelsExact(double mm, double resolution) { return mm / 25.4 * resolution; }

namespace {

// Coordinates are kept within +-2^24 pixels (far beyond any page), so that
// the sums of the placement never overflow, whatever a definition or a
// document holds.
constexpr int32_t kMaxCoordinate = 1 << 24;
int32_t Bounded(int32_t v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

// Holds one reference on the working image and swaps in new ones.
class WorkingImage {
 public:
  explicit WorkingImage(Image* image) : image_(image) { image_->AddRefCount(); }
  ~WorkingImage() { Reset(); }
  WorkingImage(const WorkingImage&) = delete;
  WorkingImage& operator=(const WorkingImage&) = delete;
  Image* get() const { return image_; }
  // Takes over the reference on `next`.
  void Replace(Image* next) {
    Reset();
    image_ = next;
  }
  void Reset() {
    if (image_ != nullptr) image_->Release();
    image_ = nullptr;
  }

 private:
  Image* image_;
};

void SetBoth(SLocalRegInfo* entry, int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h, int32_t page) {
  if (entry == nullptr) return;
  entry->regLeft = entry->curLeft = l;
  entry->regTop = entry->curTop = t;
  entry->regRight = entry->curRight = r;
  entry->regBottom = entry->curBottom = b;
  entry->regWidth = entry->curWidth = w;
  entry->regHeight = entry->curHeight = h;
  entry->page = page;
}

}  // namespace

void AdvZoneLoc::BorderFitMargins(int32_t placedWidth, int32_t placedHeight, int32_t* horizontal, int32_t* vertical) {
  *horizontal = int32_t(placedWidth / 4.0);
  *vertical = int32_t(placedHeight / 2.0);
}

namespace {

// The placed rectangle from its corners.
void SetCorners(PreparedZone& out, int32_t l, int32_t t, int32_t r, int32_t b) {
  out.placedLeft = Bounded(l);
  out.placedTop = Bounded(t);
  out.placedRight = Bounded(r);
  out.placedBottom = Bounded(b);
  out.placedWidth = out.placedRight - out.placedLeft + 1;
  out.placedHeight = out.placedBottom - out.placedTop + 1;
}

// The zone placed where it is defined.
void PlaceAsDefined(PreparedZone& out) {
  out.placedLeft = out.definedLeft;
  out.placedTop = out.definedTop;
  out.placedWidth = out.definedWidth;
  out.placedHeight = out.definedHeight;
  out.placedRight = out.placedLeft + out.placedWidth - 1;
  out.placedBottom = out.placedTop + out.placedHeight - 1;
}

// The defined corners projected through a match result.
void PlaceProjected(MatchResult* match, PreparedZone& out) {
  int32_t l = out.definedLeft, t = out.definedTop;
  int32_t r = out.definedLeft + out.definedWidth - 1, b = out.definedTop + out.definedHeight - 1;
  match->ProjectCoordinates(&l, &t);
  match->ProjectCoordinates(&r, &b);
  SetCorners(out, l, t, r, b);
}

void SetEntry(SLocalRegInfo* entry, const PreparedZone& out, int32_t page) {
  SetBoth(entry, out.placedLeft, out.placedTop, out.placedRight, out.placedBottom, out.placedWidth, out.placedHeight,
          page);
}

// The cut-out of a zone: its rectangle on the page (clamped to it on every
// side, so a zone placed partly or wholly outside keeps only what lies on
// it) and the border-fit margins it includes; the page's resolutions.
struct CutOut {
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t marginX = 0, marginY = 0;
  float xRes = 0, yRes = 0;
};

CutOut CutOutOf(AdvZoneLocZone* zone, const PreparedZone& out, Image* page) {
  const int32_t pageWidth = int32_t(page->GetImageWidth()), pageHeight = int32_t(page->GetImageHeight());
  CutOut cut;
  cut.xRes = page->GetXResolution();
  cut.yRes = page->GetYResolution();
  AdvZoneLoc::BorderFitMargins(out.placedWidth, out.placedHeight, &cut.marginX, &cut.marginY);
  auto clampTo = [](int64_t v, int64_t low, int64_t high) { return int32_t(std::clamp(v, low, high)); };
  cut.left = clampTo(int64_t(out.placedLeft) - (zone->GetABFLeft() ? cut.marginX : 0), 0, INT32_MAX);
  cut.top = clampTo(int64_t(out.placedTop) - (zone->GetABFTop() ? cut.marginY : 0), 0, INT32_MAX);
  const int32_t right =
      clampTo(int64_t(out.placedRight) + (zone->GetABFRight() ? cut.marginX : 0), INT32_MIN, int64_t(pageWidth) - 1);
  const int32_t bottom =
      clampTo(int64_t(out.placedBottom) + (zone->GetABFBottom() ? cut.marginY : 0), INT32_MIN, int64_t(pageHeight) - 1);
  const int64_t width = std::max<int64_t>(int64_t(right) - cut.left + 1, 0);
  cut.width = width > INT32_MAX ? INT32_MAX : int32_t(width);
  cut.height = int32_t(std::max<int64_t>(int64_t(bottom) - cut.top + 1, 0));
  return cut;
}

// The cut-out's image (empty when it holds nothing); one reference for the caller.
Image* CutImage(Image* work, const CutOut& cut) {
  Held<Image> image(Image::Create());
  if (cut.width > 0 && cut.height > 0) {
    image->CreateBinaryImage(uint32_t(cut.width), uint32_t(cut.height), cut.xRes, cut.yRes);
    image->CopyRectSafe(work, cut.left, cut.top, 0, 0, cut.width, cut.height, true);
  }
  return image.Take();
}

// Moves the placed rectangle by (dx, dy): into the cut-out and back.
void MovePlaced(PreparedZone& out, int32_t dx, int32_t dy) {
  out.placedLeft += dx;
  out.placedTop += dy;
  out.placedRight += dx;
  out.placedBottom += dy;
}

// The changes of the border fit to the placed rectangle's sides and size.
struct FitChanges {
  int32_t left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
};

// Adds the side changes to one rectangle of an entry and clips a negative size.
void AddChanges(int32_t& l, int32_t& t, int32_t& r, int32_t& b, int32_t& w, int32_t& h, const FitChanges& c) {
  l += c.left;
  t += c.top;
  r += c.right;
  b += c.bottom;
  w += c.width;
  h += c.height;
  if (w < 0) {
    r = l;
    w = 0;
  }
  if (h < 0) {
    b = t;
    h = 0;
  }
}

void AddChanges(SLocalRegInfo& e, const FitChanges& c) {
  AddChanges(e.regLeft, e.regTop, e.regRight, e.regBottom, e.regWidth, e.regHeight, c);
  AddChanges(e.curLeft, e.curTop, e.curRight, e.curBottom, e.curWidth, e.curHeight, c);
}

// The border fit over the cut-out: the four sides asked for, each with its
// margin, in the zone's reading direction; a side pair that crossed is put
// on the zone's centre.
FitChanges FitBorders(COMRProcessing* borderFit, AdvZoneLocZone* zone, Image* work, const PreparedZone& out,
                      const CutOut& cut, bool formDefFound) {
  const double mmX = PixelsToMillimetres(cut.marginX, cut.xRes), mmY = PixelsToMillimetres(cut.marginY, cut.yRes);
  tagRect rect{out.placedLeft, out.placedTop, out.placedRight, out.placedBottom};
  const bool l = zone->GetABFLeft(), t = zone->GetABFTop(), r = zone->GetABFRight(), b = zone->GetABFBottom();
  switch (zone->GetRotation()) {
    case 0:
      borderFit->DoAutomaticBorderFit(work, l, mmX, r, mmX, t, mmY, b, mmY, formDefFound, &rect);
      break;
    case 1:
      borderFit->DoAutomaticBorderFit(work, b, mmY, t, mmY, l, mmX, r, mmX, formDefFound, &rect);
      break;
    case 2:
      borderFit->DoAutomaticBorderFit(work, r, mmX, l, mmX, b, mmY, t, mmY, formDefFound, &rect);
      break;
    case 3:
      borderFit->DoAutomaticBorderFit(work, t, mmY, b, mmY, r, mmX, l, mmX, formDefFound, &rect);
      break;
    default:
      break;
  }
  if (rect.left > rect.right) rect.left = rect.right = out.placedLeft + out.placedWidth / 2;
  if (rect.top > rect.bottom) rect.top = rect.bottom = out.placedTop + out.placedHeight / 2;
  FitChanges c;
  c.left = rect.left - out.placedLeft;
  c.top = rect.top - out.placedTop;
  c.right = rect.right - out.placedRight;
  c.bottom = rect.bottom - out.placedBottom;
  c.width = c.right - c.left;
  c.height = c.bottom - c.top;
  return c;
}

// The border-fit changes applied to the defined and the placed rectangle.
void ApplyChanges(PreparedZone& out, const FitChanges& c) {
  out.definedLeft += c.left;
  out.definedTop += c.top;
  out.definedWidth += c.width;
  out.definedHeight += c.height;
  out.placedLeft += c.left;
  out.placedTop += c.top;
  out.placedRight += c.right;
  out.placedBottom += c.bottom;
  out.placedWidth += c.width;
  out.placedHeight += c.height;
}

// The placed rectangle clamped to the cut-out (the right and bottom sides
// are left as they are).
void ClampToCut(PreparedZone& out, const CutOut& cut) {
  int32_t& pl = out.placedLeft;
  int32_t& pt = out.placedTop;
  int32_t& pw = out.placedWidth;
  int32_t& ph = out.placedHeight;
  if (pl < 0) {
    pw += pl;
    pl = 0;
  }
  if (pt < 0) {
    ph += pt;
    pt = 0;
  }
  if (int64_t(pl) + pw > cut.width) pw = cut.width - pl;
  if (int64_t(pt) + ph > cut.height) ph = cut.height - pt;
  if (pw < 0) pw = 0;
  if (ph < 0) ph = 0;
}

// The page's form preprocessing over the working image, with the zone's
// match (an empty one without).
void PreprocessForm(WorkingImage& work, FormDef* formDef, MatchResult* match, PreparedZone& out) {
  Held<MatchResult> used(match != nullptr ? HoldShared(match).Take() : MatchResult::Create());
  work.Replace(formDef->GetPreprocessing().Preprocess(work.get(), used.object, out.definedLeft, out.definedTop,
                                                      out.definedWidth, out.definedHeight, out.placedLeft,
                                                      out.placedTop, out.placedWidth, out.placedHeight));
  if (work.get() == nullptr) throw ImageException(ErrorId::kImageNotProcessable);
}

// Cuts the placed zone out of the cut-out into `target`.
void CutZone(Image* target, Image* work, const PreparedZone& out, const CutOut& cut) {
  const int32_t pw = out.placedWidth, ph = out.placedHeight;
  target->CreateBinaryImage(uint32_t(pw), uint32_t(ph), cut.xRes, cut.yRes);
  if (pw > 0 && ph > 0) target->CopyRectSafe(work, out.placedLeft, out.placedTop, 0, 0, pw, ph, true);
}

// Turns the zone image by its rotation and reports its size; 0, and a
// value outside 0-3 (left unturned), report the placed size.
void TurnZoneImage(Image* zoneImage, int32_t rotation, PreparedZone& out) {
  const int32_t pw = out.placedWidth, ph = out.placedHeight;
  const bool any = pw > 0 && ph > 0;
  out.imageWidth = pw;
  out.imageHeight = ph;
  switch (rotation) {
    case 1:
      if (any) zoneImage->RotateImage(RI_Left90);
      out.imageWidth = ph;
      out.imageHeight = pw;
      break;
    case 2:
      if (any) zoneImage->RotateImage(RI_180);
      break;
    case 3:
      if (any) zoneImage->RotateImage(RI_Right90);
      out.imageWidth = ph;
      out.imageHeight = pw;
      break;
    default:
      break;
  }
}

// The zone's image cleanup, when it has one the project holds, the run
// uses it and the cut-out holds something.
ImagePreprocessing* CleanupOf(Project* project, AdvZoneLocZone* zone, TestOptions options, const CutOut& cut) {
  const int32_t id = zone->GetCleanupProfileId();
  if (id < 0 || !AdvZoneLoc::UseFeature(options, kTestCleanup) || project == nullptr ||
      project->GetImageCleanupProfiles() == nullptr || !project->GetImageCleanupProfiles()->ItemExistsById(id) ||
      cut.width <= 0 || cut.height <= 0)
    return nullptr;
  return project->GetImageCleanupProfiles()->GetItemById(id)->GetImagePreprocessing();
}

// Erases the zone's blank-out regions, scaled from the defined zone to the
// placed one (a zone defined 0 wide or high gives no scale: nothing is
// erased), and keeps their rectangles for the PDF text of the zone.
void BlankOut(AdvZoneLocZone* zone, Image* work, const PreparedZone& out, const CutOut& cut,
              std::vector<tagZoneRect>& kept) {
  kept.clear();
  AdvZoneLocBlankoutRegions* regions = zone->GetBlankoutRegions();
  const int32_t count = regions != nullptr ? int32_t(regions->GetCount()) : 0;
  if (out.definedWidth == 0 || out.definedHeight == 0) return;
  const double xRes = cut.xRes, yRes = cut.yRes;
  auto scaleX = [&](int32_t v) {
    return Bounded(RoundHalfAwayFromZero(double(v - out.definedLeft) / out.definedWidth * out.placedWidth)) +
           out.placedLeft;
  };
  auto scaleY = [&](int32_t v) {
    return Bounded(RoundHalfAwayFromZero(double(v - out.definedTop) / out.definedHeight * out.placedHeight)) +
           out.placedTop;
  };
  for (int32_t i = 0; i < count; ++i) {
    AdvZoneLocBlankoutRegion* region = regions->GetItem(i);
    const int32_t rl = Bounded(MillimetresToPixels(region->GetLeft(), xRes)) + out.definedLeft;
    const int32_t rt = Bounded(MillimetresToPixels(region->GetTop(), yRes)) + out.definedTop;
    const int32_t rr = rl + Bounded(MillimetresToPixels(region->GetWidth(), xRes)) - 1;
    const int32_t rb = rt + Bounded(MillimetresToPixels(region->GetHeight(), yRes)) - 1;
    const int32_t nl = scaleX(rl), nt = scaleY(rt), nr = scaleX(rr), nb = scaleY(rb);
    if (cut.width > 0 && cut.height > 0) work->EraseRect(nl, nt, nr - nl + 1, nb - nt + 1);
    if (zone->GetUsePDFTextIfAvailable()) kept.push_back({nl, nt, nr - nl + 1, nb - nt + 1});
  }
}

// The zone image cut from the cut-out and turned, and, when asked, its
// unturned copy (one reference for the caller; else null).
Image* CutAndTurn(int32_t rotation, Image* work, const CutOut& cut, bool keepUnturned, Image* zoneImage,
                  PreparedZone& out) {
  Held<Image> unturned;
  CutZone(zoneImage, work, out, cut);
  if (keepUnturned) {
    unturned.object = Image::Create();
    CutZone(unturned.object, work, out, cut);
  }
  TurnZoneImage(zoneImage, rotation, out);
  Image* kept = unturned.object;
  unturned.object = nullptr;
  return kept;
}

}  // namespace

void AdvZoneLocRun::PrepareZone(AdvZoneLocZone* zone, const ZonePage& page, const PageRegistration& registration,
                                Image* zoneImage, MatchResult** match, PreparedZone& out, SLocalRegInfo* entry) {
  if (zone == nullptr || page.image == nullptr || zoneImage == nullptr) throw BaseException(ErrorId::kMissingObject);
  WorkingImage work(page.image);
  const float xRes = page.image->GetXResolution(), yRes = page.image->GetYResolution();

  // 1.-2. The zone on the reference page, and where it lies on this one.
  out.definedLeft = Bounded(MillimetresToPixels(zone->GetLeft(), xRes));
  out.definedTop = Bounded(MillimetresToPixels(zone->GetTop(), yRes));
  out.definedWidth = Bounded(MillimetresToPixels(zone->GetWidth(), xRes));
  out.definedHeight = Bounded(MillimetresToPixels(zone->GetHeight(), yRes));
  PlaceZone(zone, page, registration, match, out, entry);
  if (out.placedWidth <= 0 || out.placedHeight <= 0) return;  // 3. nothing to cut

  // 4. Form preprocessing.
  if (registration.formDefFound && registration.formDef != nullptr &&
      AdvZoneLoc::UseFeature(options_, kTestFormPreprocessing))
    PreprocessForm(work, registration.formDef, *match, out);

  // 5.-6. The cut-out with the border-fit margins; coordinates now of it.
  const CutOut cut = CutOutOf(zone, out, page.image);
  work.Replace(CutImage(work.get(), cut));
  MovePlaced(out, -cut.left, -cut.top);

  // 7. Image cleanup.
  if (ImagePreprocessing* cleanup = CleanupOf(locator_.GetProject(), zone, options_, cut)) {
    work.Replace(cleanup->Preprocess(work.get()));
    if (work.get() == nullptr) throw ImageException(ErrorId::kImageNotProcessable);
  }

  // 8. Automatic border fit; a failing fit changes nothing.
  FitChanges changes;
  if (AdvZoneLoc::UseFeature(options_, kTestBorderFit) &&
      (zone->GetABFLeft() || zone->GetABFTop() || zone->GetABFRight() || zone->GetABFBottom())) {
    try {
      if (locator_.m_borderFit == nullptr) locator_.m_borderFit = COMRProcessing::Create();
      changes = FitBorders(locator_.m_borderFit, zone, work.get(), out, cut, registration.formDefFound);
      if (entry != nullptr) AddChanges(*entry, changes);
    } catch (...) {
      changes = FitChanges{};
    }
  }

  // 9. Blank-out, placed before the border-fit changes.
  if (AdvZoneLoc::UseFeature(options_, kTestBlankOut)) BlankOut(zone, work.get(), out, cut, locator_.m_blankoutRects);

  // 10.-11. The border-fit changes, clamped to the cut-out.
  ApplyChanges(out, changes);
  ClampToCut(out, cut);

  // 12. Test run: the placed rectangle in page pixels. A zone that kept
  // nothing of the page makes no image (it reads empty).
  if ((options_ & kTestRun) != 0)
    locator_.m_registrationResults[zone->GetId()] =
        tagZoneRect{out.placedLeft + cut.left, out.placedTop + cut.top, out.placedWidth, out.placedHeight};
  if (((options_ & kTestRun) != 0 && (options_ & kTestKeepImages) == 0) || out.placedWidth <= 0 ||
      out.placedHeight <= 0) {
    MovePlaced(out, cut.left, cut.top);
    out.imageWidth = 0;
    out.imageHeight = 0;
    return;
  }

  // 13.-16. The zone image, its unturned copy, the turn; page coordinates again.
  const bool keepImages = (options_ & kTestKeepImages) != 0;
  Held<Image> unturned(CutAndTurn(zone->GetRotation(), work.get(), cut, keepImages, zoneImage, out));
  MovePlaced(out, cut.left, cut.top);
  work.Reset();

  // 17. The editor's images.
  if (keepImages) {
    locator_.AddToImageCache(zone->GetId(), 0, page.image);
    locator_.AddToImageCache(zone->GetId(), 1, unturned.object);
    locator_.AddToImageCache(zone->GetId(), 2, zoneImage);
  }
}

// Placement: a placement stored in the document, else the manual anchors
// (the defined position when they failed), else the registration's match
// (with the optional local re-match), else the defined position. The entry
// records the placement for the local re-registration check.
void AdvZoneLocRun::PlaceZone(AdvZoneLocZone* zone, const ZonePage& page, const PageRegistration& registration,
                              MatchResult** match, PreparedZone& out, SLocalRegInfo* entry) {
  if (page.stored != nullptr) {
    out.placedLeft = Bounded(page.stored->GetLeft());
    out.placedTop = Bounded(page.stored->GetTop());
    out.placedWidth = Bounded(page.stored->GetWidth());
    out.placedHeight = Bounded(page.stored->GetHeight());
    out.placedRight = out.placedLeft + out.placedWidth - 1;
    out.placedBottom = out.placedTop + out.placedHeight - 1;
    SetEntry(entry, out, page.stored->GetPageNr());
    return;
  }
  *match = PageMatch(page.image, registration.registration, page.slot, page.referencePage, page.documentPage);
  bool failed = false;
  MatchResult* manual = locator_.GetManualAnchoringMatchResult(zone->GetId(), failed);
  if (failed) {
    PlaceAsDefined(out);
  } else if (manual != nullptr) {
    PlaceProjected(manual, out);
  } else if (*match == nullptr || (*match)->GetUsedRegMode() == RegNone) {
    PlaceAsDefined(out);
  } else if (locator_.m_settings.localImage && registration.registration != nullptr) {
    PlaceByRegistration(zone, page, registration.registration, *match, out, entry);
    return;
  } else {
    PlaceProjected(*match, out);
  }
  SetEntry(entry, out, zone->GetPageNr());
}

// The local re-match of the zone around its registered place; when it
// fails, the entry keeps the defined corners.
void AdvZoneLocRun::PlaceByRegistration(AdvZoneLocZone* zone, const ZonePage& page, AutoRegistration* registration,
                                        MatchResult* match, PreparedZone& out, SLocalRegInfo* entry) {
  int32_t l = out.definedLeft, t = out.definedTop;
  int32_t r = out.definedLeft + out.definedWidth - 1, b = out.definedTop + out.definedHeight - 1;
  const int32_t shiftX = singleZone_ ? -1 : shape_.maxShiftX, shiftY = singleZone_ ? -1 : shape_.maxShiftY;
  try {
    registration->LocalMatchZone(page.image, match, l, t, r, b, entry, shiftX, shiftY);
  } catch (...) {
    SetBoth(entry, l, t, r, b, r - l + 1, b - t + 1, zone->GetPageNr());
  }
  if (entry != nullptr) entry->page = zone->GetPageNr();
  SetCorners(out, l, t, r, b);
}

void AdvZoneLoc::AddToImageCache(int32_t zoneId, int32_t type, Image* image) {
  std::map<int32_t, Image*>* cache = type == 0   ? &m_pageImageCache
                                     : type == 1 ? &m_unrotatedZoneImageCache
                                     : type == 2 ? &m_zoneImageCache
                                                 : nullptr;
  if (cache == nullptr || image == nullptr) return;
  // The entry first, then the reference: a cache that cannot grow leaves
  // the image's count as it was.
  Image*& slot = (*cache)[zoneId];
  Image* previous = slot;
  slot = HoldShared(image).Take();
  if (previous != nullptr) previous->Release();
}

Image* AdvZoneLoc::GetCachedImage(int32_t zoneId, int32_t type) {
  const std::map<int32_t, Image*>* cache = type == 0   ? &m_pageImageCache
                                           : type == 1 ? &m_unrotatedZoneImageCache
                                           : type == 2 ? &m_zoneImageCache
                                                       : nullptr;
  if (cache == nullptr) return nullptr;
  auto found = cache->find(zoneId);
  return found == cache->end() ? nullptr : found->second;
}

void AdvZoneLoc::ClearImageCaches() {
  for (auto* cache : {&m_pageImageCache, &m_unrotatedZoneImageCache, &m_zoneImageCache}) {
    for (auto& entry : *cache)
      if (entry.second != nullptr) entry.second->Release();
    cache->clear();
  }
}

}  // namespace Tarn
