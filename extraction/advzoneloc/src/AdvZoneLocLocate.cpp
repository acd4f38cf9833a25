// AdvZoneLoc: the locate driver and the road of one zone up to its
// preparation, and the definition editor's registration tests (see
// AdvZoneLoc.h).
#include <map>

#include "internal/AdvZoneLocTexts.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocZone.h"
#include "tarn/XDocument.h"

namespace Tarn {
namespace {

constexpr const wchar_t* kRepresentationName = L"AdvZoneLoc";

// Releases one reference when it goes.
template <typename T>
struct Held {
  T* object = nullptr;
  Held() = default;
  explicit Held(T* o) : object(o) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

XDocZone* StoredPlacement(XDocument* document, const std::wstring& name) {
  if (document->GetRepresentationCount() == 0) return nullptr;
  XDocRepresentation* representation = document->GetRepresentation(0);
  for (unsigned i = 0; i < representation->GetZoneCount(); ++i)
    if (representation->GetZone(i)->GetName() == name) return representation->GetZone(i);
  return nullptr;
}

[[noreturn]] void NotYet() {
  throw BaseException(ErrorId::kNotSupported, L"Recognising the zones is not available in this build.");
}

}  // namespace

void AdvZoneLoc::TestRegistration(XDocument* document, bool keepImages) {
  LocateInternal(document, nullptr, nullptr, nullptr, nullptr, nullptr,
                 keepImages ? (kTestRun | kTestKeepImages) : kTestRun);
}

void AdvZoneLoc::TestSingleZoneRegistration(XDocument* document, AdvZoneLocZone* zone, bool keepImages,
                                            bool formPreprocessing, bool cleanup, bool borderFit, bool blankOut) {
  TestOptions options = kTestRun;
  if (keepImages) options |= kTestKeepImages;
  if (formPreprocessing) options |= kTestFormPreprocessing;
  if (cleanup) options |= kTestCleanup;
  if (borderFit) options |= kTestBorderFit;
  if (blankOut) options |= kTestBlankOut;
  LocateInternal(document, nullptr, zone, nullptr, nullptr, nullptr, options);
}

XDocRepresentation* AdvZoneLoc::GetRepresentation(XDocument* document) {
  if (document->RepresentationExists(kRepresentationName)) {
    XDocRepresentation* representation = document->GetRepresentationByName(kRepresentationName);
    representation->AddRefCount();
    return representation;
  }
  XDocRepresentation* representation = XDocRepresentation::Create();
  representation->SetName(kRepresentationName);
  document->AddRepresentation(representation);
  return representation;
}

Image* AdvZoneLoc::PageImage(CDocument* imageDocument, int32_t page) {
  if (imageDocument == nullptr || page < 0 || page >= int32_t(imageDocument->GetPageCount())) return nullptr;
  return imageDocument->GetPage(page)->GetBitonalImage(GetProject() != nullptr ? GetProject()->GetColorConversion()
                                                                               : nullptr);
}

void AdvZoneLoc::LocateInternal(XDocument* document, LocatorDef* locatorDef, AdvZoneLocZone* testZone,
                                std::wstring* /*text*/, double* /*confidence*/, std::wstring* /*diagnosticText*/,
                                TestOptions options) {
  // Reading the zones and filling the result field come with the
  // recognition road; until then only test runs go on.
  if (locatorDef != nullptr || (options & kTestRun) == 0) NotYet();
  if (document == nullptr) throw BaseException(ErrorId::kMissingObject);
  ClearImageCaches();
  Held<XDocument> reference(GetXDocRef());
  if (reference.object == nullptr)
    throw LocatorException(kLocatorNoReference, AdvZoneLocString(AdvZoneLocText::kNoReference));

  CDocument* imageDocument = document->GetCDocument();
  const int32_t referencePageCount =
      reference.object->GetCDocument() != nullptr ? int32_t(reference.object->GetCDocument()->GetPageCount()) : 0;
  const int32_t documentPageCount = imageDocument != nullptr ? int32_t(imageDocument->GetPageCount()) : 0;

  int32_t maxShiftX = 0, maxShiftY = 0;
  if (Image* first = PageImage(imageDocument, 0)) {
    maxShiftX = MillimetresToPixels(m_regLocalImageMaxDistHor, first->GetXResolution());
    maxShiftY = MillimetresToPixels(m_regLocalImageMaxDistVer, first->GetYResolution());
  }

  // The per-page tables are given back however the run ends.
  struct Tables {
    AdvZoneLoc* self;
    ~Tables() { self->BRARRelease(); }
  } tables{this};
  BRARInit(documentPageCount);
  Held<XDocRepresentation> representation(GetRepresentation(document));
  std::map<int32_t, SLocalRegInfo> localRegInfo;

  if (testZone != nullptr) {
    LocateZone(testZone, reference.object, document, referencePageCount, documentPageCount, imageDocument,
               representation.object, nullptr, -1, -1, options);
    return;
  }
  std::map<int32_t, bool> done;
  for (unsigned i = 0; i < m_mappings->GetCount(); ++i) {
    const int32_t zoneId = m_mappings->GetItem(int32_t(i))->GetZoneId();
    if (done.count(zoneId) != 0) continue;
    AdvZoneLocZone* zone = m_zones->GetItemById(zoneId);
    if (zone->GetGroupId() == -1 || zone->GetGroupId() == zone->GetId())
      LocateZone(zone, reference.object, document, referencePageCount, documentPageCount, imageDocument,
                 representation.object, &localRegInfo, maxShiftX, maxShiftY, options);
    done[zoneId] = true;
  }
  for (unsigned i = 0; i < m_zones->GetCount(); ++i) {
    AdvZoneLocZone* zone = m_zones->GetItem(int32_t(i));
    if (zone->GetGroupId() != zone->GetId() || done.count(zone->GetId()) != 0) continue;
    LocateZone(zone, reference.object, document, referencePageCount, documentPageCount, imageDocument,
               representation.object, &localRegInfo, maxShiftX, maxShiftY, options);
    done[zone->GetId()] = true;
  }
}

void AdvZoneLoc::LocateZone(AdvZoneLocZone* zone, XDocument* reference, XDocument* document,
                            int32_t referencePageCount, int32_t documentPageCount, CDocument* imageDocument,
                            XDocRepresentation* /*representation*/, std::map<int32_t, SLocalRegInfo>* localRegInfo,
                            int32_t maxShiftX, int32_t maxShiftY, TestOptions options) {
  // 1. Group and parent zone.
  auto other = [&](int32_t id) -> AdvZoneLocZone* {
    if (id == -1 || id == zone->GetId()) return zone;
    if (!m_zones->ItemExistsById(id)) throw LocatorException(kLocatorGroupError);
    return m_zones->GetItemById(id);
  };
  AdvZoneLocZone* group = other(zone->GetGroupId());
  AdvZoneLocZone* parent = other(zone->GetParentId());
  if (zone->GetParentId() != -1 && zone->GetGroupId() != -1) throw LocatorException(kLocatorGroupError);

  // 2.-3. Stored placement and page.
  XDocZone* stored = StoredPlacement(document, zone->GetName());
  const int32_t page = stored != nullptr ? stored->GetPageNr() : parent->GetPageNr();
  int32_t referencePage = page, documentPage = page, slot = page;
  if (page == -1) {
    referencePage = referencePageCount - 1;
    documentPage = documentPageCount - 1;
    slot = documentPageCount;
  }

  // 4. A page the document does not have: an empty result (written by the
  // recognition road; a test has nothing to write).
  if (documentPage < 0 || documentPage >= documentPageCount) return;
  Image* pageImage = PageImage(imageDocument, documentPage);
  if (pageImage == nullptr) return;

  // 5. The page's registration.
  FormDef* formDef = nullptr;
  AutoRegistration* registration = nullptr;
  bool formDefFound = false;
  if (parent->GetPerformBR()) {
    formDefFound = BRGet(reference, page, &formDef, &registration);
    if (!formDefFound) ARGet(reference, page, &registration);
    if (m_regModes == 0) formDefFound = false;
  } else {
    ARGet(reference, page, &registration);
  }

  auto entryFor = [&](int32_t id) -> SLocalRegInfo* { return localRegInfo != nullptr ? &(*localRegInfo)[id] : nullptr; };
  auto prepare = [&](AdvZoneLocZone* target, XDocZone* placement, SLocalRegInfo* entry) {
    Held<Image> image(Image::Create());
    MatchResult* match = nullptr;
    PreparedZone out;
    PrepareZone(target, referencePage, documentPage, slot, formDefFound, document, pageImage, image.object,
                placement, formDef, registration, &match, out, entry, maxShiftX, maxShiftY, options);
  };

  if (zone->GetGroupId() == -1) {
    // 9. Single road.
    prepare(parent, stored, entryFor(zone->GetId()));
    if ((options & kTestRun) == 0) NotYet();
    return;
  }
  // 10. Group road: the members, then the group itself.
  for (unsigned i = 0; i < m_zones->GetCount(); ++i) {
    AdvZoneLocZone* member = m_zones->GetItem(int32_t(i));
    if (member->GetGroupId() != group->GetId() || member->GetId() == member->GetGroupId()) continue;
    prepare(member, StoredPlacement(document, member->GetName()), entryFor(member->GetId()));
  }
  prepare(group, stored, entryFor(zone->GetId()));
  if ((options & kTestRun) == 0) NotYet();
}

}  // namespace Tarn
