// AdvZoneLoc: zone preparation (placing a zone on its page and cutting,
// cleaning, fitting, blanking out, clamping and turning its image), the
// unit conversions and the image caches (see AdvZoneLoc.h).
//
// Memory: the page image is shared, never copied; the working image is the
// page until the cut-out, which is only as large as the zone with its
// border-fit margins.
#include <algorithm>
#include <climits>

#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/COMR.h"
#include "tarn/Exceptions.h"
#include "tarn/FormDef.h"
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

// Adds the side changes to one rectangle of an entry and clips a negative size.
void AddChanges(int32_t& l, int32_t& t, int32_t& r, int32_t& b, int32_t& w, int32_t& h, int32_t dl, int32_t dt,
                int32_t dr, int32_t db, int32_t dw, int32_t dh) {
  l += dl;
  t += dt;
  r += dr;
  b += db;
  w += dw;
  h += dh;
  if (w < 0) {
    r = l;
    w = 0;
  }
  if (h < 0) {
    b = t;
    h = 0;
  }
}

}  // namespace

void AdvZoneLoc::BorderFitMargins(int32_t placedWidth, int32_t placedHeight, int32_t* horizontal, int32_t* vertical) {
  *horizontal = int32_t(placedWidth / 4.0);
  *vertical = int32_t(placedHeight / 2.0);
}

void AdvZoneLoc::PrepareZone(AdvZoneLocZone* zone, int32_t referencePage, int32_t documentPage, int32_t slot,
                             bool formDefFound, XDocument* document, Image* pageImage, Image* zoneImage,
                             XDocZone* storedPlacement, FormDef* formDef, AutoRegistration* registration,
                             MatchResult** match, PreparedZone& out, SLocalRegInfo* localRegInfo, int32_t maxShiftX,
                             int32_t maxShiftY, TestOptions options) {
  if (zone == nullptr || pageImage == nullptr || zoneImage == nullptr) throw BaseException(ErrorId::kMissingObject);
  WorkingImage work(pageImage);
  int32_t boundW = int32_t(pageImage->GetImageWidth()), boundH = int32_t(pageImage->GetImageHeight());
  const float xRes = pageImage->GetXResolution(), yRes = pageImage->GetYResolution();

  // 1. The zone on the reference page.
  out.definedLeft = Bounded(MillimetresToPixels(zone->GetLeft(), xRes));
  out.definedTop = Bounded(MillimetresToPixels(zone->GetTop(), yRes));
  out.definedWidth = Bounded(MillimetresToPixels(zone->GetWidth(), xRes));
  out.definedHeight = Bounded(MillimetresToPixels(zone->GetHeight(), yRes));
  int32_t& pl = out.placedLeft;
  int32_t& pt = out.placedTop;
  int32_t& pr = out.placedRight;
  int32_t& pb = out.placedBottom;
  int32_t& pw = out.placedWidth;
  int32_t& ph = out.placedHeight;
  auto defined = [&] {
    pl = out.definedLeft;
    pt = out.definedTop;
    pw = out.definedWidth;
    ph = out.definedHeight;
    pr = pl + pw - 1;
    pb = pt + ph - 1;
  };

  // 2. Placement.
  if (storedPlacement != nullptr) {
    pl = Bounded(storedPlacement->GetLeft());
    pt = Bounded(storedPlacement->GetTop());
    pw = Bounded(storedPlacement->GetWidth());
    ph = Bounded(storedPlacement->GetHeight());
    pr = pl + pw - 1;
    pb = pt + ph - 1;
    SetBoth(localRegInfo, pl, pt, pr, pb, pw, ph, storedPlacement->GetPageNr());
  } else {
    *match = GetAutoRegistrationMatchResult(work.get(), document, registration, slot, referencePage, documentPage);
    bool failed = false;
    MatchResult* manual = GetManualAnchoringMatchResult(zone->GetId(), failed);
    bool localMatched = false;
    if (failed) {
      defined();
    } else if (manual != nullptr) {
      int32_t l = out.definedLeft, t = out.definedTop;
      int32_t r = out.definedLeft + out.definedWidth - 1, b = out.definedTop + out.definedHeight - 1;
      manual->ProjectCoordinates(&l, &t);
      manual->ProjectCoordinates(&r, &b);
      l = Bounded(l), t = Bounded(t), r = Bounded(r), b = Bounded(b);
      pl = l;
      pt = t;
      pr = r;
      pb = b;
      pw = pr - pl + 1;
      ph = pb - pt + 1;
    } else if (*match == nullptr || (*match)->GetUsedRegMode() == RegNone) {
      defined();
    } else {
      int32_t l = out.definedLeft, t = out.definedTop;
      int32_t r = out.definedLeft + out.definedWidth - 1, b = out.definedTop + out.definedHeight - 1;
      if (m_settings.localImage && registration != nullptr) {
        localMatched = true;
        try {
          registration->LocalMatchZone(work.get(), *match, l, t, r, b, localRegInfo, maxShiftX, maxShiftY);
        } catch (...) {
          SetBoth(localRegInfo, l, t, r, b, r - l + 1, b - t + 1, zone->GetPageNr());
        }
        if (localRegInfo != nullptr) localRegInfo->page = zone->GetPageNr();
      } else {
        (*match)->ProjectCoordinates(&l, &t);
        (*match)->ProjectCoordinates(&r, &b);
      }
      l = Bounded(l), t = Bounded(t), r = Bounded(r), b = Bounded(b);
      pl = l;
      pt = t;
      pr = r;
      pb = b;
      pw = pr - pl + 1;
      ph = pb - pt + 1;
    }
    if (!localMatched) SetBoth(localRegInfo, pl, pt, pr, pb, pw, ph, zone->GetPageNr());
  }

  // 3. Nothing to cut.
  if (pw <= 0 || ph <= 0) return;

  // 4. Form preprocessing.
  if (formDefFound && formDef != nullptr && UseFeature(options, kTestFormPreprocessing)) {
    MatchResult* used = *match != nullptr ? *match : MatchResult::Create();
    if (*match != nullptr) used->AddRefCount();
    struct Release {
      MatchResult* m;
      ~Release() { m->Release(); }
    } release{used};
    work.Replace(formDef->GetPreprocessing().Preprocess(work.get(), used, out.definedLeft, out.definedTop,
                                                        out.definedWidth, out.definedHeight, pl, pt, pw, ph));
    if (work.get() == nullptr) throw ImageException(ErrorId::kImageNotProcessable);
  }

  // 5. Border-fit margins.
  int32_t marginX = 0, marginY = 0;
  BorderFitMargins(pw, ph, &marginX, &marginY);

  // 6. Cut-out, clamped to the page on every side (a zone placed partly or
  // wholly outside the page keeps only what lies on it).
  auto clampTo = [](int64_t v, int64_t low, int64_t high) { return int32_t(std::clamp(v, low, high)); };
  const int32_t cutLeft = clampTo(int64_t(pl) - (zone->GetABFLeft() ? marginX : 0), 0, INT32_MAX);
  const int32_t cutTop = clampTo(int64_t(pt) - (zone->GetABFTop() ? marginY : 0), 0, INT32_MAX);
  const int32_t cutRight = clampTo(int64_t(pr) + (zone->GetABFRight() ? marginX : 0), INT32_MIN, int64_t(boundW) - 1);
  const int32_t cutBottom = clampTo(int64_t(pb) + (zone->GetABFBottom() ? marginY : 0), INT32_MIN, int64_t(boundH) - 1);
  const int32_t cutWidth = std::max<int64_t>(int64_t(cutRight) - cutLeft + 1, 0) > INT32_MAX
                               ? INT32_MAX
                               : int32_t(std::max<int64_t>(int64_t(cutRight) - cutLeft + 1, 0));
  const int32_t cutHeight = int32_t(std::max<int64_t>(int64_t(cutBottom) - cutTop + 1, 0));
  {
    Image* cut = Image::Create();
    try {
      if (cutWidth > 0 && cutHeight > 0) cut->CreateBinaryImage(uint32_t(cutWidth), uint32_t(cutHeight), xRes, yRes);
      if (cutWidth > 0 && cutHeight > 0) cut->CopyRectSafe(work.get(), cutLeft, cutTop, 0, 0, cutWidth, cutHeight, true);
    } catch (...) {
      cut->Release();
      throw;
    }
    work.Replace(cut);
  }
  pl -= cutLeft;
  pt -= cutTop;
  pr -= cutLeft;
  pb -= cutTop;
  boundW = cutWidth;
  boundH = cutHeight;

  // 7. Image cleanup.
  if (zone->GetCleanupProfileId() >= 0 && UseFeature(options, kTestCleanup) && GetProject() != nullptr &&
      GetProject()->GetImageCleanupProfiles() != nullptr &&
      GetProject()->GetImageCleanupProfiles()->ItemExistsById(zone->GetCleanupProfileId()) && boundW > 0 &&
      boundH > 0) {
    ImageCleanupProfile* profile = GetProject()->GetImageCleanupProfiles()->GetItemById(zone->GetCleanupProfileId());
    ImagePreprocessing* preprocessing = profile->GetImagePreprocessing();
    if (preprocessing != nullptr) {
      work.Replace(preprocessing->Preprocess(work.get()));
      if (work.get() == nullptr) throw ImageException(ErrorId::kImageNotProcessable);
    }
  }

  // 8. Automatic border fit.
  int32_t dl = 0, dt = 0, dr = 0, db = 0, dw = 0, dh = 0;
  const bool anySide = zone->GetABFLeft() || zone->GetABFTop() || zone->GetABFRight() || zone->GetABFBottom();
  if (UseFeature(options, kTestBorderFit) && anySide) {
    try {
      const double mmX = PixelsToMillimetres(marginX, xRes), mmY = PixelsToMillimetres(marginY, yRes);
      tagRect rect{pl, pt, pr, pb};
      if (m_borderFit == nullptr) m_borderFit = COMRProcessing::Create();
      const bool l = zone->GetABFLeft(), t = zone->GetABFTop(), r = zone->GetABFRight(), b = zone->GetABFBottom();
      switch (zone->GetRotation()) {
        case 0:
          m_borderFit->DoAutomaticBorderFit(work.get(), l, mmX, r, mmX, t, mmY, b, mmY, formDefFound, &rect);
          break;
        case 1:
          m_borderFit->DoAutomaticBorderFit(work.get(), b, mmY, t, mmY, l, mmX, r, mmX, formDefFound, &rect);
          break;
        case 2:
          m_borderFit->DoAutomaticBorderFit(work.get(), r, mmX, l, mmX, b, mmY, t, mmY, formDefFound, &rect);
          break;
        case 3:
          m_borderFit->DoAutomaticBorderFit(work.get(), t, mmY, b, mmY, r, mmX, l, mmX, formDefFound, &rect);
          break;
        default:
          break;
      }
      if (rect.left > rect.right) rect.left = rect.right = pl + pw / 2;
      if (rect.top > rect.bottom) rect.top = rect.bottom = pt + ph / 2;
      dl = rect.left - pl;
      dt = rect.top - pt;
      dr = rect.right - pr;
      db = rect.bottom - pb;
      dw = dr - dl;
      dh = db - dt;
      if (localRegInfo != nullptr) {
        SLocalRegInfo& e = *localRegInfo;
        AddChanges(e.regLeft, e.regTop, e.regRight, e.regBottom, e.regWidth, e.regHeight, dl, dt, dr, db, dw, dh);
        AddChanges(e.curLeft, e.curTop, e.curRight, e.curBottom, e.curWidth, e.curHeight, dl, dt, dr, db, dw, dh);
      }
    } catch (...) {
      dl = dt = dr = db = dw = dh = 0;
    }
  }

  // 9. Blank-out, placed before the border-fit changes. A zone defined 0
  // wide (or high) gives no scale: its regions are not erased.
  if (UseFeature(options, kTestBlankOut)) {
    m_blankoutRects.clear();
    AdvZoneLocBlankoutRegions* regions = zone->GetBlankoutRegions();
    const int32_t count = regions != nullptr ? int32_t(regions->GetCount()) : 0;
    if (out.definedWidth != 0 && out.definedHeight != 0) {
      for (int32_t i = 0; i < count; ++i) {
        AdvZoneLocBlankoutRegion* region = regions->GetItem(i);
        const int32_t rl = Bounded(MillimetresToPixels(region->GetLeft(), xRes)) + out.definedLeft;
        const int32_t rt = Bounded(MillimetresToPixels(region->GetTop(), yRes)) + out.definedTop;
        const int32_t rr = rl + Bounded(MillimetresToPixels(region->GetWidth(), xRes)) - 1;
        const int32_t rb = rt + Bounded(MillimetresToPixels(region->GetHeight(), yRes)) - 1;
        auto scaleX = [&](int32_t v) {
          return Bounded(RoundHalfAwayFromZero(double(v - out.definedLeft) / out.definedWidth * pw)) + pl;
        };
        auto scaleY = [&](int32_t v) {
          return Bounded(RoundHalfAwayFromZero(double(v - out.definedTop) / out.definedHeight * ph)) + pt;
        };
        const int32_t nl = scaleX(rl), nt = scaleY(rt), nr = scaleX(rr), nb = scaleY(rb);
        if (boundW > 0 && boundH > 0) work.get()->EraseRect(nl, nt, nr - nl + 1, nb - nt + 1);
        if (zone->GetUsePDFTextIfAvailable()) m_blankoutRects.push_back({nl, nt, nr - nl + 1, nb - nt + 1});
      }
    }
  }

  // 10. The border-fit changes.
  out.definedLeft += dl;
  out.definedTop += dt;
  out.definedWidth += dw;
  out.definedHeight += dh;
  pl += dl;
  pt += dt;
  pr += dr;
  pb += db;
  pw += dw;
  ph += dh;

  // 11. Clamp to the cut-out.
  if (pl < 0) {
    pw += pl;
    pl = 0;
  }
  if (pt < 0) {
    ph += pt;
    pt = 0;
  }
  if (int64_t(pl) + pw > boundW) pw = boundW - pl;
  if (int64_t(pt) + ph > boundH) ph = boundH - pt;
  if (pw < 0) pw = 0;
  if (ph < 0) ph = 0;

  // 12. Test run: the placed rectangle in page pixels. A zone that kept
  // nothing of the page makes no image (it reads empty).
  if ((options & kTestRun) != 0)
    m_registrationResults[zone->GetId()] = tagZoneRect{pl + cutLeft, pt + cutTop, pw, ph};
  if (((options & kTestRun) != 0 && (options & kTestKeepImages) == 0) || pw <= 0 || ph <= 0) {
    pl += cutLeft;
    pt += cutTop;
    pr += cutLeft;
    pb += cutTop;
    out.imageWidth = 0;
    out.imageHeight = 0;
    return;
  }

  // 13.-15. The zone image, its unturned copy and the turn.
  Image* unturned = nullptr;
  struct ReleaseUnturned {
    Image*& image;
    ~ReleaseUnturned() {
      if (image != nullptr) image->Release();
    }
  } releaseUnturned{unturned};
  auto cutZone = [&](Image* target) {
    target->CreateBinaryImage(uint32_t(pw), uint32_t(ph), xRes, yRes);
    if (pw > 0 && ph > 0) target->CopyRectSafe(work.get(), pl, pt, 0, 0, pw, ph, true);
  };
  cutZone(zoneImage);
  if ((options & kTestKeepImages) != 0) {
    unturned = Image::Create();
    cutZone(unturned);
  }
  switch (zone->GetRotation()) {
    case 1:
      if (pw > 0 && ph > 0) zoneImage->RotateImage(RI_Left90);
      out.imageWidth = ph;
      out.imageHeight = pw;
      break;
    case 2:
      if (pw > 0 && ph > 0) zoneImage->RotateImage(RI_180);
      out.imageWidth = pw;
      out.imageHeight = ph;
      break;
    case 3:
      if (pw > 0 && ph > 0) zoneImage->RotateImage(RI_Right90);
      out.imageWidth = ph;
      out.imageHeight = pw;
      break;
    default:
      // 0, and a value outside 0-3 (left unturned), report the placed size.
      out.imageWidth = pw;
      out.imageHeight = ph;
      break;
  }

  // 16. Page coordinates again.
  pl += cutLeft;
  pt += cutTop;
  pr += cutLeft;
  pb += cutTop;
  work.Reset();

  // 17. The editor's images.
  if ((options & kTestKeepImages) != 0) {
    AddToImageCache(zone->GetId(), 0, pageImage);
    AddToImageCache(zone->GetId(), 1, unturned);
    AddToImageCache(zone->GetId(), 2, zoneImage);
  }
}

void AdvZoneLoc::AddToImageCache(int32_t zoneId, int32_t type, Image* image) {
  std::map<int32_t, Image*>* cache = type == 0   ? &m_pageImageCache
                                     : type == 1 ? &m_unrotatedZoneImageCache
                                     : type == 2 ? &m_zoneImageCache
                                                 : nullptr;
  if (cache == nullptr || image == nullptr) return;
  image->AddRefCount();
  Image*& slot = (*cache)[zoneId];
  if (slot != nullptr) slot->Release();
  slot = image;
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
