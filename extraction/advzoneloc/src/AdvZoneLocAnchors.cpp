// AdvZoneLoc: manual anchors. Each anchor zone is searched on its page of
// the document with the host's finder of its type; the anchors mapped to a
// zone are merged into the zone's anchoring result, and the zones whose
// anchors were not found in the required number are recorded as failed.
// The anchors are also recorded in the document's "AdvZoneLoc"
// representation (see AdvZoneLoc.h).
#include <algorithm>
#include <cmath>

#include "internal/AdvZoneLocTexts.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/Finders.h"
#include "tarn/Held.h"
#include "tarn/Image.h"
#include "tarn/ImageCleanupProfile.h"
#include "tarn/ImageCleanupProfiles.h"
#include "tarn/ImagePreprocessing.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/RecogProfile.h"
#include "tarn/RecogProfiles.h"
#include "tarn/XDocAnchorZone.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocument.h"

namespace Tarn {
namespace {

// Searches each anchor zone as a small image cut from its page, then turns the per-anchor results
// into one result per zone. LocateManualAnchors drives a run: it drops everything the previous run
// left, calls GetAnchorMatchResult for each anchor id, lets AggregateManualAnchoringResults fill
// m_manualAnchoringResults and m_failedAnchors, and ends with SaveXDocAnchors. The accessors read
// that state, so they answer for the last run. The member maps hold a reference to their objects,
// and the pointers the accessors return are borrowed from them until the next clearing.
// InvalidateAnchorZone uses the same search on the reference document to move a text anchor's
// rectangle.
template <typename T>
void ReleaseAll(std::map<int32_t, T*>& map) {
  // An entry can be null, because the callers make the map's slot before they create the object
  // that goes into it.
  for (auto& entry : map)
    if (entry.second != nullptr) entry.second->Release();
  // Emptying the map after the releases keeps a second call from releasing the same objects again.
  map.clear();
}

// Gives the finder kept for an anchor id, creating it on first use. The map keeps the ownership,
// so callers must not release what they get.
template <typename T>
T* Cached(std::map<int32_t, T*>& map, int32_t id) {
  auto found = map.find(id);
  if (found != map.end()) return found->second;
  // The entry first: a map that cannot grow loses no finder.
  T*& slot = map[id];
  slot = T::Create();
  return slot;
}

// Unlike Cached, this never creates a finder: an id that was not searched gives null. The pointer
// is borrowed from the map.
template <typename T>
T* Lookup(const std::map<int32_t, T*>& map, int32_t id) {
  auto found = map.find(id);
  return found != map.end() ? found->second : nullptr;
}

// Anchor geometry in pixels, bounded to +-2^24 (far beyond any page) so that
// the sums the finders are given cannot overflow, whatever a definition holds.
int32_t PagePixels(double mm, double resolution) {
  return std::clamp(MillimetresToPixels(mm, resolution), -(1 << 24), 1 << 24);
}
// For values that are already pixels, such as the mapped positions. Two bounded values add up to
// at most 2^25 = 33,554,432, well inside int32_t.
int32_t Bounded(int32_t v) { return std::clamp(v, -(1 << 24), 1 << 24); }

}  // namespace

void AdvZoneLoc::ClearManualAnchoringResults() { ReleaseAll(m_manualAnchoringResults); }

// Finders stay in the maps after a search so that the getters below can hand them out; pointers
// obtained from those getters end their validity here unless the holder has its own reference.
void AdvZoneLoc::ClearFinderMaps() {
  ReleaseAll(m_linePatternFinders);
  ReleaseAll(m_solidBlackBoxFinders);
  ReleaseAll(m_blobFinders);
  ReleaseAll(m_textFinders);
}

LinePatternFinder* AdvZoneLoc::GetPatternFinder(int32_t id) { return Lookup(m_linePatternFinders, id); }
SolidBlackBoxFinder* AdvZoneLoc::GetBoxFinder(int32_t id) { return Lookup(m_solidBlackBoxFinders, id); }
BlobFinder* AdvZoneLoc::GetBlobFinder(int32_t id) { return Lookup(m_blobFinders, id); }
TextFinder* AdvZoneLoc::GetTextFinder(int32_t id) { return Lookup(m_textFinders, id); }

bool AdvZoneLoc::ExistsFailedAnchors(int32_t zoneId) const {
  return std::find(m_failedAnchors.begin(), m_failedAnchors.end(), zoneId) != m_failedAnchors.end();
}

// The flag and the result are independent: a zone that needs three anchors and got one has a
// merged result and is failed as well. Null means that no anchor mapped to the zone gave a result.
MatchResult* AdvZoneLoc::GetManualAnchoringMatchResult(int32_t zoneId, bool& failed) {
  failed = ExistsFailedAnchors(zoneId);
  auto found = m_manualAnchoringResults.find(zoneId);
  return found != m_manualAnchoringResults.end() ? found->second : nullptr;
}

void AdvZoneLoc::InvalidateFailedManualAnchors(SubFieldMap& subFields, LocalRegMap& localRegInfo) {
  // The index operator creates the zone's entry in localRegInfo if there is none yet, so the
  // address passed on is valid for a zone that was not registered before.
  for (int32_t zoneId : m_failedAnchors)
    MakeSubfieldsInvalid(subFields, zoneId, &localRegInfo[zoneId], int32_t(AdvZoneLocText::kManualAnchorsFailed));
}

// Runs the whole search. A zoneId of 0 or more limits only which zone may be recorded as failed;
// all anchors are searched and all zones get merged results whatever its value.
void AdvZoneLoc::LocateManualAnchors(XDocument* reference, XDocument* document, int32_t zoneId) {
  // The state of the previous run goes first. The source images in particular are keyed by page
  // number alone, so an image left from another reference document would be taken for the current
  // one.
  if (m_cachedSourceImage != nullptr) m_cachedSourceImage->Release();
  m_cachedSourceImage = nullptr;
  ReleaseAll(m_sourceImages);
  m_failedAnchors.clear();
  ClearManualAnchoringResults();
  ClearFinderMaps();

  // Keyed by id, so the search runs in ascending id order rather than list order, and emplace
  // ignores a later anchor zone whose id is already present.
  std::map<int32_t, AdvZoneLocAnchorZone*> byId;
  for (unsigned i = 0; i < m_anchorZones->GetCount(); ++i) {
    AdvZoneLocAnchorZone* anchor = m_anchorZones->GetItem(int32_t(i));
    byId.emplace(anchor->GetId(), anchor);
  }
  // The per-anchor results live only in this call; they are given back
  // however it ends.
  std::map<int32_t, MatchResult*> anchorResults;
  // The destructor runs on a normal return and on an exception from a finder or from the steps
  // after it. It is declared after the map it refers to, so it is destroyed before that map.
  struct Give {
    std::map<int32_t, MatchResult*>& results;
    ~Give() { ReleaseAll(results); }
  } give{anchorResults};
  // Without anchor zones nothing is aggregated, so no zone is recorded as failed even if mappings
  // are still defined.
  if (!byId.empty()) {
    for (auto& [id, anchor] : byId) {
      // Held owns the result until Take hands it to the map; if the map cannot add the entry, the
      // result is still released.
      Held<MatchResult> result(GetAnchorMatchResult(anchor, reference, document));
      if (result.object == nullptr) continue;
      // A second anchor zone of the same id keeps the first one's result.
      MatchResult*& slot = anchorResults[id];
      if (slot == nullptr) slot = result.Take();
    }
    AggregateManualAnchoringResults(zoneId, anchorResults);
  }
  // Must come after the aggregation only in the sense that both read anchorResults, which has to
  // stay filled until this call returns.
  SaveXDocAnchors(reference, document, anchorResults);
}

// Returns a result that the caller must release, or null when the anchor cannot be searched: it is
// invalid, its page does not exist, its size is unusable or its type has no finder here. A missing
// project or a failed cleanup throws instead.
MatchResult* AdvZoneLoc::GetAnchorMatchResult(AdvZoneLocAnchorZone* anchor, XDocument* reference,
                                              XDocument* document) {
  if (GetProject() == nullptr) throw BaseException(ErrorId::kMissingObject);
  if (anchor->IsInvalid()) return nullptr;
  CDocument* imageDocument = document != nullptr ? document->GetCDocument() : nullptr;
  if (imageDocument == nullptr) return nullptr;
  // Page -1 stands for the last page. For a document without pages this gives -1 again, which the
  // range check below turns away.
  const int32_t page = anchor->GetPage() == -1 ? int32_t(imageDocument->GetPageCount()) - 1 : anchor->GetPage();
  if (page < 0 || page >= int32_t(imageDocument->GetPageCount())) return nullptr;
  Image* pageImage = PageImage(imageDocument, page);
  if (pageImage == nullptr) return nullptr;
  const double xRes = pageImage->GetXResolution(), yRes = pageImage->GetYResolution();
  const int32_t pageWidth = int32_t(pageImage->GetImageWidth()), pageHeight = int32_t(pageImage->GetImageHeight());
  // The search area is placed by the mapped position, which depends on the size and resolution of
  // this page, not by the plain left and top of the definition.
  const int32_t mappedLeft = Bounded(anchor->GetMappedLeft(pageWidth, xRes));
  const int32_t mappedTop = Bounded(anchor->GetMappedTop(pageHeight, yRes));
  const int32_t width = PagePixels(anchor->GetWidth(), xRes), height = PagePixels(anchor->GetHeight(), yRes);
  // Keeps a broken definition from asking for a huge image. On a page 2480 pixels wide, a zone may
  // be up to 2480 * 2 + 64 = 5024 pixels wide.
  if (width <= 0 || height <= 0 || width > pageWidth * 2 + 64 || height > pageHeight * 2 + 64) return nullptr;

  Held<Image> held(Image::Create());
  // A reference to the held pointer, not a copy: when the cleanup below replaces the held image,
  // search names the cleaned one, and the finders get that.
  Image*& search = held.object;
  search->CreateBinaryImage(uint32_t(width), uint32_t(height), float(xRes), float(yRes));
  search->CopyRectSafe(pageImage, mappedLeft, mappedTop, 0, 0, width, height, true);

  ImageCleanupProfiles* cleanups = GetProject()->GetImageCleanupProfiles();
  // A negative id means no cleanup. An id that the project no longer knows is passed over too, and
  // the anchor is then searched on the uncleaned image.
  if (anchor->GetCleanupProfileId() >= 0 && cleanups != nullptr && cleanups->ItemExistsById(anchor->GetCleanupProfileId())) {
    ImagePreprocessing* preprocessing = cleanups->GetItemById(anchor->GetCleanupProfileId())->GetImagePreprocessing();
    if (preprocessing != nullptr) {
      Image* cleaned = preprocessing->Preprocess(search);
      if (cleaned == nullptr) throw ImageException(ErrorId::kImageNotProcessable);
      held.Reset(cleaned);
    }
  }

  const int32_t type = int32_t(anchor->GetAnchorType());
  // Types 1 to 11 are the line patterns and share one finder class; GetLinePatternMatchResult
  // turns the number into a bit.
  if (type >= 1 && type <= 11) return GetLinePatternMatchResult(anchor, search, pageWidth, pageHeight);
  if (type == AZLAT_SolidBlackBox) return GetSolidBlackBoxMatchResult(anchor, search, pageWidth, pageHeight);
  if (type == AZLAT_Text) return GetTextMatchResult(anchor, search, pageWidth, pageHeight);
  if (type != AZLAT_Blob) return nullptr;
  // A blob is cut from the reference page that the anchor zone names: one
  // source image per page, loaded on first use in this run.
  CDocument* referenceImages = reference != nullptr ? reference->GetCDocument() : nullptr;
  if (referenceImages == nullptr || referenceImages->GetPageCount() == 0) return nullptr;
  // The last page is counted in the reference here, not in the document: with 5 document pages and
  // 3 reference pages, -1 searches page index 4 and cuts the blob from index 2.
  const int32_t referencePage =
      anchor->GetPage() == -1 ? int32_t(referenceImages->GetPageCount()) - 1 : anchor->GetPage();
  auto cached = m_sourceImages.find(referencePage);
  Image* source = nullptr;
  if (cached != m_sourceImages.end()) {
    source = cached->second;
  } else {
    source = PageImage(referenceImages, referencePage);
    if (source == nullptr) return nullptr;
    // The cache's entry first, then its reference: a map that cannot grow
    // leaves the page image's count as it was.
    Image*& slot = m_sourceImages[referencePage];
    slot = HoldShared(source).Take();
    // The first source image of a run is also kept here with a reference of its own, which is why
    // LocateManualAnchors releases this member apart from the map.
    if (m_cachedSourceImage == nullptr) m_cachedSourceImage = HoldShared(source).Take();
  }
  return GetBlobMatchResult(anchor, search, source, pageWidth, pageHeight);
}

namespace {

// One anchor's geometry in pixels. The anchor rectangle is relative to its zone, the area is the
// zone's place in the definition, and the mapped position is where the zone was cut from the
// searched page.
struct AnchorPixels {
  int32_t anchorLeft, anchorTop, anchorWidth, anchorHeight, centreX, centreY, areaLeft, areaTop, mappedLeft,
      mappedTop;
};

AnchorPixels Pixels(AdvZoneLocAnchorZone* a, Image* search, int32_t pageWidth, int32_t pageHeight) {
  // The resolution is that of the image the finder will see, so after a cleanup it is the cleaned
  // image's.
  const double x = search->GetXResolution(), y = search->GetYResolution();
  // The values must stand in the order in which the struct declares its fields; as all are
  // int32_t, two swapped ones would still compile.
  return {PagePixels(a->GetAnchorLeft(), x),   PagePixels(a->GetAnchorTop(), y),
          PagePixels(a->GetAnchorWidth(), x),  PagePixels(a->GetAnchorHeight(), y),
          PagePixels(a->GetAnchorCenterX(), x), PagePixels(a->GetAnchorCenterY(), y),
          PagePixels(a->GetLeft(), x),         PagePixels(a->GetTop(), y),
          Bounded(a->GetMappedLeft(pageWidth, x)), Bounded(a->GetMappedTop(pageHeight, y))};
}

}  // namespace

MatchResult* AdvZoneLoc::GetLinePatternMatchResult(AdvZoneLocAnchorZone* anchor, Image* search, int32_t pageWidth,
                                                   int32_t pageHeight) {
  LinePatternFinder* finder = Cached(m_linePatternFinders, anchor->GetId());
  finder->SetThreshold(anchor->GetThreshold());
  finder->SetCanTouchBorder(anchor->GetCanTouchBorder());
  const AnchorPixels p = Pixels(anchor, search, pageWidth, pageHeight);
  // Each pattern is one bit: type 1 gives 1, type 4 gives 8 and type 11 gives 1024. The
  // subtraction needs a type of at least 1, which the caller's range check ensures.
  const int32_t pattern = int32_t(1u << unsigned(int32_t(anchor->GetAnchorType()) - 1));
  // The minimum and maximum anchor sizes go to the finder as the anchor holds them, with no
  // conversion to pixels here, unlike the rest of the geometry.
  return finder->Match(pattern, search, 0, 0, 0, 0, p.anchorLeft, p.anchorTop, p.anchorWidth, p.anchorHeight,
                       p.areaLeft, p.areaTop, p.mappedLeft, p.mappedTop, p.centreX, p.centreY,
                       anchor->GetMinAnchorWidth(), anchor->GetMaxAnchorWidth(), anchor->GetMinAnchorHeight(),
                       anchor->GetMaxAnchorHeight());
}

MatchResult* AdvZoneLoc::GetSolidBlackBoxMatchResult(AdvZoneLocAnchorZone* anchor, Image* search, int32_t pageWidth,
                                                     int32_t pageHeight) {
  SolidBlackBoxFinder* finder = Cached(m_solidBlackBoxFinders, anchor->GetId());
  finder->SetThreshold(anchor->GetThreshold());
  const AnchorPixels p = Pixels(anchor, search, pageWidth, pageHeight);
  return finder->Match(search, 0, 0, 0, 0, p.anchorLeft, p.anchorTop, p.anchorWidth, p.anchorHeight, p.areaLeft,
                       p.areaTop, p.mappedLeft, p.mappedTop);
}

MatchResult* AdvZoneLoc::GetBlobMatchResult(AdvZoneLocAnchorZone* anchor, Image* search, Image* referenceImage,
                                            int32_t pageWidth, int32_t pageHeight) {
  BlobFinder* finder = Cached(m_blobFinders, anchor->GetId());
  finder->SetThreshold(anchor->GetThreshold());
  const AnchorPixels p = Pixels(anchor, search, pageWidth, pageHeight);
  // The blob's place is given twice: first on the reference page, then within the zone. With the
  // area at 300 and the anchor at 40, it is cut at 340 from the reference and expected at 40 in
  // the search image.
  return finder->Match(search, referenceImage, 0, 0, 0, 0, p.areaLeft + p.anchorLeft, p.areaTop + p.anchorTop,
                       p.anchorWidth, p.anchorHeight, p.anchorLeft, p.anchorTop, p.anchorWidth, p.anchorHeight,
                       p.areaLeft, p.areaTop, p.mappedLeft, p.mappedTop);
}

MatchResult* AdvZoneLoc::GetTextMatchResult(AdvZoneLocAnchorZone* anchor, Image* search, int32_t pageWidth,
                                            int32_t pageHeight) {
  if (GetProject() == nullptr) throw BaseException(ErrorId::kMissingObject);
  TextFinder* finder = Cached(m_textFinders, anchor->GetId());
  finder->SetThreshold(anchor->GetThreshold());
  const AnchorPixels p = Pixels(anchor, search, pageWidth, pageHeight);
  // The cast gives null if the profile is not a zone recognition profile, or if the lookup gave
  // null, and the finder is then called with that null.
  RecogProfile* profile = GetProject()->GetRecogProfiles()->GetItemById(anchor->GetRecogProfileId());
  return finder->Match(search, 0, 0, 0, 0, anchor->GetKeyword(), dynamic_cast<ZoneRecogProfile*>(profile),
                       p.anchorLeft, p.anchorTop, p.anchorWidth, p.anchorHeight, p.areaLeft, p.areaTop, p.mappedLeft,
                       p.mappedTop);
}

// Works in three passes: merge the anchors' regions by zone, compare the anchors found with the
// number required, then set the confidences. The last two need the finished counts of the first.
void AdvZoneLoc::AggregateManualAnchoringResults(int32_t zoneId, std::map<int32_t, MatchResult*>& anchorResults) {
  // Counts per zone: mapped is the number of mappings, found the number of those whose anchor gave
  // a result.
  std::map<int32_t, int32_t> mapped, found;
  for (unsigned i = 0; i < m_anchorMappings->GetCount(); ++i) {
    AdvZoneLocAnchorMapping* mapping = m_anchorMappings->GetItem(int32_t(i));
    const int32_t zone = mapping->GetZoneId();
    mapped[zone] += 1;
    auto result = anchorResults.find(mapping->GetAnchorZoneId());
    if (result == anchorResults.end() || result->second == nullptr) continue;
    // A result object is what counts, even one without regions. An anchor mapped to several zones
    // counts in each of them, and its regions are copied to each.
    found[zone] += 1;
    MatchResult*& merged = m_manualAnchoringResults[zone];
    if (merged == nullptr) merged = MatchResult::Create();
    for (unsigned r = 0; r < result->second->GetMatchRegionCount(); ++r) {
      int32_t x, y, sx, sy;
      double a, b, c;
      result->second->GetMatchRegion(r, &x, &y, &sx, &sy, &a, &b, &c);
      merged->AddMatchRegion(x, y, double(sx), double(sy), a, b, c);
    }
  }
  for (unsigned i = 0; i < m_zones->GetCount(); ++i) {
    AdvZoneLocZone* zone = m_zones->GetItem(int32_t(i));
    const int32_t count = mapped[zone->GetId()];
    // A zone without mapped anchors cannot fail. A negative zoneId checks all zones.
    if (count <= 0 || (zoneId >= 0 && zoneId != zone->GetId())) continue;
    // A count of -1 requires all mapped anchors, and a larger count than there are mappings is cut
    // down to them. With 4 mapped and 2 required, one found anchor fails the zone; a count of 0
    // never does.
    int32_t required = zone->GetValidAnchorCount() == -1 ? count : std::min(zone->GetValidAnchorCount(), count);
    if (found[zone->GetId()] < required && !ExistsFailedAnchors(zone->GetId())) m_failedAnchors.push_back(zone->GetId());
  }
  for (auto& [zone, result] : m_manualAnchoringResults) {
    const unsigned n = result->GetMatchRegionCount();
    double sum = 0.0;
    for (unsigned r = 0; r < n; ++r) {
      int32_t x, y, sx, sy;
      double a, b, c;
      result->GetMatchRegion(r, &x, &y, &sx, &sy, &a, &b, &c);
      sum += a;
    }
    // A result whose anchors gave no region has nothing to average: 0.0.
    const int32_t count = mapped[zone];
    // The average over the regions, scaled by the share of anchors found. With 3 mapped anchors, 2
    // found, and one region each of 0.9 and 0.6, this is (2 * 1.5 / 3) / 2 = 0.5, where the plain
    // average would be 0.75.
    result->SetMatchConfidence(n == 0 || count <= 0 ? 0.0 : (found[zone] * sum / count) / double(n));
  }
}

// Records the geometry as defined, in pixels of the reference, and puts the outcome of the search
// in the shift, confidence and failed fields. Anchors without a result are written too.
void AdvZoneLoc::SaveXDocAnchors(XDocument* reference, XDocument* document,
                                 std::map<int32_t, MatchResult*>& anchorResults) {
  if (m_anchorZones->GetCount() == 0 || document == nullptr) return;
  // The reference resolution: that of the reference sample's first page.
  double xRes = 0.0, yRes = 0.0;
  if (reference != nullptr && reference->GetCDocument() != nullptr) {
    if (Image* first = PageImage(reference->GetCDocument(), 0)) {
      xRes = first->GetXResolution();
      yRes = first->GetYResolution();
    }
  }
  Held<XDocRepresentation> held(GetRepresentation(document));
  XDocRepresentation* representation = held.object;
  for (unsigned i = 0; i < m_anchorZones->GetCount(); ++i) {
    AdvZoneLocAnchorZone* anchor = m_anchorZones->GetItem(int32_t(i));
    auto result = anchorResults.find(anchor->GetId());
    MatchResult* match = result != anchorResults.end() ? result->second : nullptr;
    // Page -1 is resolved against the representation's own pages, and an anchor whose page it does
    // not have is left out.
    const int32_t page = anchor->GetPage() == -1 ? int32_t(representation->GetPageCount()) - 1 : anchor->GetPage();
    if (page < 0 || page >= int32_t(representation->GetPageCount())) continue;
    XDocPage* xpage = representation->GetPage(unsigned(page));
    Held<XDocAnchorZone> heldEntry;
    // Looks for an entry of the same name, so that a repeated run updates it instead of adding
    // another. Anchor zones that share a name on one page therefore share an entry, and the last
    // one written stays.
    for (unsigned k = 0; k < xpage->GetAnchorZoneCount() && heldEntry.object == nullptr; ++k)
      if (xpage->GetAnchorZone(k)->GetName() == anchor->GetName())
        heldEntry.Reset(HoldShared(xpage->GetAnchorZone(k)).Take());
    if (heldEntry.object == nullptr) {
      heldEntry.Reset(XDocAnchorZone::Create());
      xpage->AddAnchorZone(heldEntry.object);
    }
    XDocAnchorZone* entry = heldEntry.object;
    entry->SetName(anchor->GetName());
    entry->SetPage(page);
    entry->SetLeft(PagePixels(anchor->GetLeft(), xRes));
    entry->SetTop(PagePixels(anchor->GetTop(), yRes));
    entry->SetWidth(PagePixels(anchor->GetWidth(), xRes));
    entry->SetHeight(PagePixels(anchor->GetHeight(), yRes));
    entry->SetAnchorXPos(PagePixels(anchor->GetAnchorLeft(), xRes));
    entry->SetAnchorYPos(PagePixels(anchor->GetAnchorTop(), yRes));
    entry->SetAnchorWidth(PagePixels(anchor->GetAnchorWidth(), xRes));
    entry->SetAnchorHeight(PagePixels(anchor->GetAnchorHeight(), yRes));
    entry->SetAnchorType(static_cast<AnchorType>(anchor->GetAnchorType()));
    entry->SetThreshold(anchor->GetThreshold());
    // An anchor without a result gets zeros, so a reader must look at the failed flag to tell it
    // from an anchor found without any shift.
    entry->SetAnchorXShift(match != nullptr ? match->GetShiftX() : 0);
    entry->SetAnchorYShift(match != nullptr ? match->GetShiftY() : 0);
    entry->SetAnchorConfidence(match != nullptr ? match->GetMatchConfidence() : 0.0);
    entry->SetFailed(match == nullptr);
  }
}

// Moves a text anchor's rectangle to where its keyword is found in the reference document. The
// size stays as it is. Returns false with the definition unchanged if the anchor is unknown or not
// a text anchor, or if nothing is found.
bool AdvZoneLoc::InvalidateAnchorZone(int32_t anchorZoneId) {
  AdvZoneLocAnchorZone* anchor = nullptr;
  for (unsigned i = 0; i < m_anchorZones->GetCount() && anchor == nullptr; ++i)
    if (m_anchorZones->GetItem(int32_t(i))->GetId() == anchorZoneId) anchor = m_anchorZones->GetItem(int32_t(i));
  if (anchor == nullptr || anchor->GetAnchorType() != AZLAT_Text) return false;
  Held<XDocument> heldReference(GetXDocRef());
  XDocument* reference = heldReference.object;
  if (reference == nullptr) return false;
  int32_t a = 0, b = 0, c = 0, d = 0;
  bool hasRegion = false;
  {
    Held<MatchResult> result(GetAnchorMatchResult(anchor, reference, reference));
    if (result.object == nullptr) return false;
    double unused1, unused2, unused3;
    hasRegion = result->GetMatchRegionCount() > 0;
    // Only the first region is used; any others are ignored.
    if (hasRegion) result->GetMatchRegion(0, &a, &b, &c, &d, &unused1, &unused2, &unused3);
  }
  if (!hasRegion) return false;
  CDocument* images = reference->GetCDocument();
  // No range check is needed here: the search above returned a result, so it has already accepted
  // this page for the same document.
  const int32_t page = anchor->GetPage() == -1 ? int32_t(images->GetPageCount()) - 1 : anchor->GetPage();
  Image* pageImage = PageImage(images, page);
  if (pageImage == nullptr) return false;
  const double xRes = pageImage->GetXResolution(), yRes = pageImage->GetYResolution();
  const int32_t mappedLeft = anchor->GetMappedLeft(int32_t(pageImage->GetImageWidth()), xRes);
  const int32_t mappedTop = anchor->GetMappedTop(int32_t(pageImage->GetImageHeight()), yRes);
  const int32_t width = PagePixels(anchor->GetAnchorWidth(), xRes), height = PagePixels(anchor->GetAnchorHeight(), yRes);
  // x plus sx is taken as the centre on the page; subtracting the zone's position and half the
  // width gives the left edge within the zone. With 500 + 12, a zone at 300 and a width of 80,
  // this is 512 - 300 - 40 = 172. The sum is made in double, so it cannot overflow, and an odd
  // width keeps its half until the rounding.
  const int32_t left = RoundHalfAwayFromZero((double(c) + a - mappedLeft) - width / 2.0);
  const int32_t top = RoundHalfAwayFromZero((double(d) + b - mappedTop) - height / 2.0);
  // The anchor holds its geometry in millimetres, so the pixels are converted back with the
  // resolution of the page they were measured on.
  anchor->SetAnchorLeft(PixelsToMillimetres(left, xRes));
  anchor->SetAnchorTop(PixelsToMillimetres(top, yRes));
  return true;
}

}  // namespace Tarn
