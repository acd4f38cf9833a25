// AdvZoneLocRun: the state of one locate run of the advanced zone locator
// (AdvZoneLoc.h), from the start of Locate or of a definition editor's test
// to its end, and the road of each zone through it.
//
// What a run holds: its shape (page counts, the largest local
// re-registration shifts), the documents it reads, the per-page form
// definitions, automatic registrations and match results (built on first
// use, at most once per page slot: slot p serves page p, the last slot the
// zones defined for the last page, page -1), the sub-fields the zones'
// results go into with the number of results merged into each, and one local
// re-registration entry per placed zone. The destructor gives back every
// reference the run holds, however the run ends. What outlives a run (the
// image caches, the test's registration results, the manual anchoring
// state, the recognition and border-fit services) stays in the locator.
//
// The road of one zone, each stage a function, a named record between them:
//   ZonePage          which page (reference, document, table slot), its
//                     image and a placement stored in the document
//   PageRegistration  the page's form definition and registration
//   PrepareZone       (AdvZoneLocPrepare.cpp) placement, form preprocessing,
//                     cut-out, cleanup, border fit, blank-out, clamp, turn
//                     -> PreparedZone
//   reading           recognition or the PDF text -> ZoneResult
//   SaveResult        (AdvZoneLocResults.cpp) into the mapped sub-fields
// A group zone prepares its members, copies their images into its own and
// reads them in one recognition.
//
// Cost: per zone one cut-out of the zone's size with its border-fit margins
// (the page image is shared, never copied) and one recognition; per page at
// most one form definition load, one registration and one match.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tarn/AdvZoneLoc.h"
#include "tarn/AutoRegistration.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class AdvZoneLocZone;
class AutoRegistration;
class CDocument;
class FormDef;
class Image;
class MatchResult;
class RecogProfile;
class XDocChars;
class XDocFieldAlternative;
class XDocRepresentation;
class XDocSubField;
class XDocZone;
class XDocument;
class ZoneRecogProfile;

// The size of a run: the page counts of the document and of its reference
// sample, and the largest local re-registration shifts in pixels.
struct RunShape {
  int32_t documentPageCount = 0;
  int32_t referencePageCount = 0;
  int32_t maxShiftX = 0;
  int32_t maxShiftY = 0;
};

// What a run reads and writes besides its own state (none held by the run).
struct RunDocuments {
  XDocument* reference = nullptr;
  XDocument* document = nullptr;
  XDocRepresentation* representation = nullptr;
  std::wstring* diagnosticText = nullptr;
};

// Where a zone is read: its page on the reference and on the document, the
// slot of the per-page tables, the document page's image and a placement
// stored in the document (neither held).
struct ZonePage {
  int32_t referencePage = -1;
  int32_t documentPage = -1;
  int32_t slot = -1;
  Image* image = nullptr;
  XDocZone* stored = nullptr;
};

// The page's form definition and registration (owned by the run's tables).
struct PageRegistration {
  FormDef* formDef = nullptr;
  AutoRegistration* registration = nullptr;
  bool formDefFound = false;
};

// The outputs of PrepareZone, in pixels: the zone as defined on the
// reference, where it was placed on the page, and the size of its image.
struct PreparedZone {
  int32_t definedLeft = 0, definedTop = 0, definedWidth = 0, definedHeight = 0;
  int32_t placedLeft = 0, placedTop = 0, placedRight = 0, placedBottom = 0, placedWidth = 0, placedHeight = 0;
  int32_t imageWidth = 0, imageHeight = 0;
};

// What one zone read: its page and rectangle (page pixels), text,
// confidence and characters (not held; none for a group).
struct ZoneResult {
  int32_t page = -1;
  int32_t left = 0, top = 0, width = 0, height = 0;
  std::wstring text;
  double confidence = 0.0;
  XDocChars* characters = nullptr;
};

class TARN_EXPORT AdvZoneLocRun {
 public:
  // The run's maps: sub-field id -> sub-field (one reference held), sub-field
  // id -> number of zone results merged, zone id -> local registration entry.
  using SubFieldMap = std::map<int32_t, XDocSubField*>;
  using ResultCountMap = std::map<int32_t, int32_t>;
  using LocalRegMap = std::map<int32_t, SLocalRegInfo>;

  // A run of the locator: rebuilds its class path and makes the per-page
  // tables (documentPageCount + 1 empty slots). A single-zone run (the
  // editor's zone test) keeps one result and no local registration entries,
  // and passes shifts of -1 to the local re-match.
  AdvZoneLocRun(AdvZoneLoc& locator, const RunShape& shape, const RunDocuments& documents, TestOptions options,
                bool singleZone);
  ~AdvZoneLocRun();
  AdvZoneLocRun(const AdvZoneLocRun&) = delete;
  AdvZoneLocRun& operator=(const AdvZoneLocRun&) = delete;

  // The shape of a run over a document and its reference: their page counts
  // and the shifts, from the resolutions of the document's first page.
  static RunShape ShapeOf(AdvZoneLoc& locator, XDocument* reference, XDocument* document);

  // The road of one zone (AdvZoneLocLocate.cpp).
  void LocateZone(AdvZoneLocZone* zone);
  // Places and prepares one zone into `zoneImage` (an empty image the
  // caller made and keeps); the match result used comes back through
  // `match` (no reference added). The entry may be null.
  void PrepareZone(AdvZoneLocZone* zone, const ZonePage& page, const PageRegistration& registration, Image* zoneImage,
                   MatchResult** match, PreparedZone& out, SLocalRegInfo* entry);

  // Per-page tables (AdvZoneLocRegistration.cpp). The form definition and
  // registration of a page, loaded on first use; false without a form
  // definition (or with RegModes 0, or a page outside the tables).
  bool BRGet(int32_t page, FormDef** formDef, AutoRegistration** registration);
  // The registration of a page without form definition (may be null);
  // false for a page outside the tables or with RegModes 0.
  bool ARGet(int32_t page, AutoRegistration** registration);
  // The page's match result, matched on first use (no reference added).
  MatchResult* PageMatch(Image* pageImage, AutoRegistration* registration, int32_t slot, int32_t referencePage,
                         int32_t documentPage);
  // Puts a slot's registration and match into the tables (a reference is
  // taken on each), as the registration road leaves them.
  void SetPageRegistration(int32_t slot, AutoRegistration* registration, MatchResult* match);

  // Results (AdvZoneLocResults.cpp). A zone's result into the sub-fields
  // its mappings name (best or appended); a single-zone run keeps the one
  // latest result under id 0.
  void SaveResult(AdvZoneLocZone* zone, const ZoneResult& result);
  // Empty results for the zone and, for a group zone, its members.
  void SaveEmptyResult(AdvZoneLocZone* zone);
  // The local re-registration check of every page (RegLocalImage).
  void CheckLocalRegistration();
  // One "__RegistrationConfidence_<i>" sub-field per page slot.
  void AppendRegistrationConfidence(XDocFieldAlternative* alternative);

  SubFieldMap& SubFields() { return subFields_; }
  const ResultCountMap& ResultCounts() const { return resultCounts_; }
  LocalRegMap& LocalRegistrations() { return localRegInfo_; }
  const RunShape& Shape() const { return shape_; }

 private:
  struct GroupMember;

  // Stages of the zone road (AdvZoneLocLocate.cpp).
  ZonePage FindZonePage(AdvZoneLocZone* zone, AdvZoneLocZone* parent);
  PageRegistration RegisterPage(AdvZoneLocZone* parent, int32_t page);
  RecogProfile* ZoneProfile(AdvZoneLocZone* zone);
  SLocalRegInfo* EntryFor(int32_t zoneId);
  void ReadSingleZone(AdvZoneLocZone* zone, AdvZoneLocZone* parent, const ZonePage& page,
                      const PageRegistration& registration, RecogProfile* profile);
  bool ReadZoneImage(AdvZoneLocZone* zone, Image* zoneImage, const ZonePage& page, const PreparedZone& prepared,
                     RecogProfile* profile, ZoneResult& result);
  void ReadGroupZone(AdvZoneLocZone* zone, AdvZoneLocZone* group, const ZonePage& page,
                     const PageRegistration& registration, RecogProfile* profile);
  void PrepareGroupMembers(AdvZoneLocZone* group, const ZonePage& page, const PageRegistration& registration,
                           std::vector<GroupMember>& members);
  void SaveZone(AdvZoneLocZone* zone, Image* image, MatchResult* match, const ZonePage& page,
                const PreparedZone& prepared, const ZoneResult& result);

  // Stages of the preparation (AdvZoneLocPrepare.cpp).
  void PlaceZone(AdvZoneLocZone* zone, const ZonePage& page, const PageRegistration& registration, MatchResult** match,
                 PreparedZone& out, SLocalRegInfo* entry);
  void PlaceByRegistration(AdvZoneLocZone* zone, const ZonePage& page, AutoRegistration* registration,
                           MatchResult* match, PreparedZone& out, SLocalRegInfo* entry);

  AdvZoneLoc& locator_;
  RunShape shape_;
  RunDocuments documents_;
  TestOptions options_;
  bool singleZone_;
  std::vector<FormDef*> formDefs_;
  std::vector<AutoRegistration*> autoRegistrations_;
  std::vector<MatchResult*> matchResults_;
  SubFieldMap subFields_;
  ResultCountMap resultCounts_;
  LocalRegMap localRegInfo_;
};

}  // namespace Tarn
