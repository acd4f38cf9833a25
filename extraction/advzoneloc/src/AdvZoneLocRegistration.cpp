// AdvZoneLoc: the per-page form definitions, automatic registrations and
// match results of a locate run (AdvZoneLocRun.h), the registration results of a test and the
// zone images stored in the document (see AdvZoneLoc.h).
#include <cmath>

#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocRun.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/AutoRegistration.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/FormDef.h"
#include "tarn/Held.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/XDocImage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Format.h"

namespace Tarn {
namespace {

// Supplies a locate run with a registration and a match per page, made on first request and kept
// in tables whose last slot stands for page -1, the last page. A registration comes from a form
// definition file (BRGet) or from the reference document's own page (ARGet through ARCreate), and
// PageMatch then applies it to a page image. The tables own what they hold and the run's
// destructor releases it, so a result that must outlive the run needs its own reference. Finished
// placements can also be stored as zone images in a document representation.
constexpr size_t kPathBuffer = 260;

// Each entry is nulled after its release, so a second call on the same table releases nothing.
template <typename T>
void ReleaseAndReset(std::vector<T*>& table) {
  for (T*& entry : table) {
    if (entry != nullptr) entry->Release();
    entry = nullptr;
  }
}

}  // namespace

// Answers a zero-based page index. -1 means the last page on the way in and no such page on the
// way out: with 5 pages, -1 gives 4, 4 gives 4 and 5 gives -1. A document with no pages gives -1
// for every request.
int32_t AdvZoneLoc::PageToInt(XDocument* document, int32_t page) {
  if (document == nullptr || document->GetCDocument() == nullptr) return -1;
  const int32_t count = int32_t(document->GetCDocument()->GetPageCount());
  if (page == -1) return count - 1;
  if (page < 0) return -1;
  return page < count ? page : -1;
}

AdvZoneLocRun::AdvZoneLocRun(AdvZoneLoc& locator, const RunShape& shape, const RunDocuments& documents,
                             TestOptions options, bool singleZone)
    : locator_(locator), shape_(shape), documents_(documents), options_(options), singleZone_(singleZone) {
  // The answer is not needed yet: BRGet builds the path again and gives up if that fails.
  locator_.BuildClassPath();
  // One slot per page and a final one for page -1: 3 pages give 4 slots, 0 to 2 for the pages and
  // 3 for the last page. A negative count leaves a single slot, which only page -1 can reach.
  const size_t size = shape_.documentPageCount < 0 ? 1 : size_t(shape_.documentPageCount) + 1;
  formDefs_.assign(size, nullptr);
  autoRegistrations_.assign(size, nullptr);
  matchResults_.assign(size, nullptr);
}

// Pointers handed out by BRGet, ARGet and PageMatch carry no reference of their own, so they end
// here at the latest.
AdvZoneLocRun::~AdvZoneLocRun() {
  ReleaseAndReset(formDefs_);
  ReleaseAndReset(autoRegistrations_);
  ReleaseAndReset(matchResults_);
  for (auto& entry : subFields_)
    if (entry.second != nullptr) entry.second->Release();
}

RunShape AdvZoneLocRun::ShapeOf(AdvZoneLoc& locator, XDocument* reference, XDocument* document) {
  RunShape shape;
  CDocument* imageDocument = document != nullptr ? document->GetCDocument() : nullptr;
  if (reference != nullptr && reference->GetCDocument() != nullptr)
    shape.referencePageCount = int32_t(reference->GetCDocument()->GetPageCount());
  shape.documentPageCount = imageDocument != nullptr ? int32_t(imageDocument->GetPageCount()) : 0;
  // The first page's resolution serves the whole document: CheckLocalRegistration applies these
  // pixel limits on each page. Without a first image the shifts keep the values RunShape starts
  // with.
  if (Image* first = locator.PageImage(imageDocument, 0)) {
    shape.maxShiftX = MillimetresToPixels(locator.m_settings.localImageMaxDistHor, first->GetXResolution());
    shape.maxShiftY = MillimetresToPixels(locator.m_settings.localImageMaxDistVer, first->GetYResolution());
  }
  return shape;
}

namespace {

// The form definition file of a page: "BR_<Guid>_<page>.mfd" (or "_Last"
// for page -1), else the older "BR_<page>.mfd", in the class's sample folder.
std::wstring FormDefPath(const std::wstring& project, const std::wstring& classPath, const std::wstring* guid,
                         int32_t page) {
  wchar_t buffer[kPathBuffer];
  if (guid != nullptr)
    tarn::platform::FormatIntoW(buffer, kPathBuffer,
                                page == -1 ? L"%s\\Samples%s\\BR_%s_Last.mfd" : L"%s\\Samples%s\\BR_%s_%d.mfd",
                                project.c_str(), classPath.c_str(), guid->c_str(), page);
  else
    tarn::platform::FormatIntoW(buffer, kPathBuffer,
                                page == -1 ? L"%s\\Samples%s\\BR_Last.mfd" : L"%s\\Samples%s\\BR_%d.mfd",
                                project.c_str(), classPath.c_str(), page);
  return buffer;
}

FormDef* LoadFormDef(const std::wstring& path) {
  // Create stands outside the try, so its own failure reaches the caller as an exception; only a
  // failing Load turns into null. On success the caller owns the definition.
  FormDef* definition = FormDef::Create();
  try {
    definition->Load(path);
    return definition;
  } catch (...) {
    definition->Release();
    return nullptr;
  }
}

// The Guid's form definition, else the older one; null when neither loads.
FormDef* FindFormDef(const std::wstring& project, const std::wstring& classPath, const std::wstring& guid,
                     int32_t page) {
  FormDef* definition = nullptr;
  const std::wstring guidPath = FormDefPath(project, classPath, &guid, page);
  // A file that exists but fails to load leaves the definition null, so the older name gets its
  // turn in that case too.
  if (TarnFileExists(guidPath)) definition = LoadFormDef(guidPath);
  if (definition != nullptr) return definition;
  const std::wstring oldPath = FormDefPath(project, classPath, nullptr, page);
  if (!TarnFileExists(oldPath)) return nullptr;
  return LoadFormDef(oldPath);
}

// The registration a form definition describes, with the templates the
// modes need; null when any of it fails.
AutoRegistration* RegistrationFromFormDef(const RegistrationSettings& settings, FormDef* formDef, XDocument* reference,
                                          int32_t page) {
  // Both pointers are declared outside the try so that the catch can release whatever had been
  // created by the time of a failure.
  AutoRegistration* created = nullptr;
  Image* image = nullptr;
  try {
    created = AutoRegistration::Create();
    created->SetModes(settings.modes);
    FormRegistration& formRegistration = formDef->GetRegistration();
    formRegistration.InitializeToAutoRegistration(created);
    // The image template serves image and line matching, and also the local image setting when
    // modes has neither bit. With RegOCR alone and localImage off no image is loaded.
    if ((settings.modes & (RegImage | RegLines)) != 0 || settings.localImage) {
      image = Image::Create();
      // The page within the template file is counted by the reference document: page -1 with a
      // 3-page reference loads index 2.
      image->Load(formRegistration.GetTemplateFileName(), AdvZoneLoc::PageToInt(reference, page));
      created->AddTemplate(image);
      image->Release();
      // Nulled at once, because a throw from the AddTemplate below would otherwise make the catch
      // release the image a second time.
      image = nullptr;
    }
    if ((settings.modes & RegOCR) != 0) created->AddTemplate(reference);
    return created;
  } catch (...) {
    if (image != nullptr) image->Release();
    if (created != nullptr) created->Release();
    return nullptr;
  }
}

}  // namespace

// Works in two lazy stages, the definition first and then the registration built from it. A failed
// stage is not remembered: the next request tries it again, but a definition already loaded is
// kept. Both outputs are null whenever the answer is false, and on true they still belong to the
// tables.
bool AdvZoneLocRun::BRGet(int32_t page, FormDef** formDef, AutoRegistration** registration) {
  *formDef = nullptr;
  *registration = nullptr;
  const int32_t last = int32_t(formDefs_.size()) - 1;
  // The final slot cannot be asked for by its own number: with 3 pages last is 3, so pages -1 to 2
  // pass and 3 is refused. Modes of 0 mean that no registration is wanted.
  if (page < -1 || page >= last || locator_.m_settings.modes == 0) return false;
  const size_t index = page == -1 ? size_t(last) : size_t(page);
  if (locator_.GetProject() == nullptr || !locator_.BuildClassPath()) return false;
  if (formDefs_[index] == nullptr) {
    formDefs_[index] =
        FindFormDef(locator_.GetProject()->GetProjectPath(), locator_.m_classPath, locator_.m_guid, page);
    if (formDefs_[index] == nullptr) return false;
  }
  // This table is shared with ARGet and SetPageRegistration, so a registration one of them put in
  // the slot is used as it is, not rebuilt from the form definition.
  if (autoRegistrations_[index] == nullptr) {
    autoRegistrations_[index] =
        RegistrationFromFormDef(locator_.m_settings, formDefs_[index], documents_.reference, page);
    if (autoRegistrations_[index] == nullptr) return false;
  }
  *formDef = formDefs_[index];
  *registration = autoRegistrations_[index];
  return true;
}

// Builds a registration from the reference document's own page, with no form definition file. The
// caller owns the result, and a failure after the page check gives null as well.
AutoRegistration* AdvZoneLoc::ARCreate(XDocument* reference, int32_t page) {
  AutoRegistration* registration = nullptr;
  try {
    const int32_t referencePage = PageToInt(reference, page);
    if (referencePage == -1) return nullptr;
    registration = AutoRegistration::Create();
    registration->SetModes(m_settings.modes);
    if ((m_settings.modes & (RegImage | RegLines)) != 0 || m_settings.localImage) {
      CDocPage* cpage = reference->GetCDocument()->GetPage(referencePage);
      Image* bitonal = cpage->GetBitonalImage(GetProject() != nullptr ? GetProject()->GetColorConversion() : nullptr);
      // Thrown only as far as the catch below, which releases the half-built registration; the
      // caller sees null.
      if (bitonal == nullptr) throw ImageException(ErrorId::kImageNotProcessable);
      registration->AddTemplate(bitonal);
    }
    if ((m_settings.modes & RegOCR) != 0) registration->AddTemplate(reference);
    return registration;
  } catch (...) {
    if (registration != nullptr) registration->Release();
    return nullptr;
  }
}

// True means only that the page is in range and modes is not 0. The registration can still be null
// when ARCreate fails, which PageMatch accepts and answers with null.
bool AdvZoneLocRun::ARGet(int32_t page, AutoRegistration** registration) {
  *registration = nullptr;
  const int32_t last = int32_t(autoRegistrations_.size()) - 1;
  if (page < -1 || page >= last || locator_.m_settings.modes == 0) return false;
  const size_t index = page == -1 ? size_t(last) : size_t(page);
  if (autoRegistrations_[index] == nullptr) autoRegistrations_[index] = locator_.ARCreate(documents_.reference, page);
  *registration = autoRegistrations_[index];
  return true;
}

MatchResult* AdvZoneLocRun::PageMatch(Image* pageImage, AutoRegistration* registration, int32_t slot,
                                      int32_t referencePage, int32_t documentPage) {
  const RegistrationSettings& settings = locator_.m_settings;
  if (registration == nullptr || settings.modes == 0) return nullptr;
  if (slot < 0 || size_t(slot) >= matchResults_.size()) return nullptr;
  // The slot alone decides: once a match is kept, later calls get it back whatever image or page
  // numbers they pass.
  if (matchResults_[size_t(slot)] != nullptr) return matchResults_[size_t(slot)];
  Held<MatchResult> match;
  try {
    // The page numbers live on the registration object, so they must be in place before Match
    // runs.
    registration->SetPageIndex(referencePage);
    registration->SetPageIndex2(documentPage);
    match.Reset(registration->Match(pageImage, documents_.document, settings.minConfImage, settings.minConfLines,
                                    settings.minConfOCR));
    if (match.object != nullptr)
      match->SetUseLocalVectors(settings.localVectors, int32_t(pageImage->GetImageWidth()),
                                int32_t(pageImage->GetImageHeight()));
  } catch (const ImageException&) {
    // An image failure counts as no match; other exceptions pass on to the caller.
    match.Reset(nullptr);
  }
  // A null outcome leaves the slot empty, so the next call for it matches again.
  matchResults_[size_t(slot)] = match.Take();
  return matchResults_[size_t(slot)];
}

void AdvZoneLocRun::SetPageRegistration(int32_t slot, AutoRegistration* registration, MatchResult* match) {
  // Both tables must have the slot or neither changes, which keeps a registration and its match
  // together.
  if (slot < 0 || size_t(slot) >= autoRegistrations_.size() || size_t(slot) >= matchResults_.size()) return;
  // The new references are taken before the old ones are released, so handing in the very object
  // the slot holds does not destroy it on the way.
  if (registration != nullptr) registration->AddRefCount();
  if (match != nullptr) match->AddRefCount();
  if (autoRegistrations_[size_t(slot)] != nullptr) autoRegistrations_[size_t(slot)]->Release();
  if (matchResults_[size_t(slot)] != nullptr) matchResults_[size_t(slot)]->Release();
  autoRegistrations_[size_t(slot)] = registration;
  matchResults_[size_t(slot)] = match;
}

MatchResult* AdvZoneLoc::GetAutoRegistrationMatchResult(Image* pageImage, XDocument* document, int32_t page) {
  Held<XDocument> held(GetXDocRef());
  XDocument* reference = held.object;
  if (reference == nullptr) return nullptr;
  RunShape shape;
  shape.documentPageCount = document != nullptr && document->GetCDocument() != nullptr
                                ? int32_t(document->GetCDocument()->GetPageCount())
                                : 0;
  RunDocuments documents;
  documents.reference = reference;
  documents.document = document;
  // The run lives only for this call. It is declared after the held reference document and so is
  // destroyed before that document is released.
  AdvZoneLocRun run(*this, shape, documents, 0, false);
  AutoRegistration* registration = nullptr;
  // The answer can be ignored: on failure the registration stays null and PageMatch returns null.
  run.ARGet(page, &registration);
  // Page -1 is the last page, in the last slot of the tables.
  const int32_t slot = page == -1 ? shape.documentPageCount : page;
  // The page is resolved once for each document because their lengths may differ: page -1 with a
  // 2-page reference and a 5-page document gives 1 and 4.
  MatchResult* match =
      run.PageMatch(pageImage, registration, slot, PageToInt(reference, page), PageToInt(document, page));
  // The caller's own reference, needed because the run's destructor releases the one in its table.
  if (match != nullptr) match->AddRefCount();
  return match;
}

tagZoneRect AdvZoneLoc::GetRegistrationResult(int32_t zoneId) {
  auto found = m_registrationResults.find(zoneId);
  // A zone without a stored result is an error for the caller, not an empty rectangle.
  if (found == m_registrationResults.end()) throw BaseException(ErrorId::kNoRegistration);
  return found->second;
}

void AdvZoneLoc::SaveXDocImage(Image* zoneImage, MatchResult* match, XDocRepresentation* representation,
                               const std::wstring& name, int32_t page, const PreparedZone& prepared) {
  if (!m_saveXDocImages || representation == nullptr) return;
  Held<XDocImage> held(XDocImage::Create());
  XDocImage* image = held.object;
  image->SetImage(zoneImage);
  image->SetName(name);
  image->SetPageNr(page);
  const PreparedZone& p = prepared;
  image->SetOLeft(p.definedLeft);
  image->SetOTop(p.definedTop);
  image->SetOWidth(p.definedWidth);
  image->SetOHeight(p.definedHeight);
  // Without a match the corners are those of the defined zone.
  int32_t l = p.definedLeft, t = p.definedTop, r = p.definedLeft + p.definedWidth - 1;
  // Right and bottom are inclusive: top 10 and height 20 give bottom 29.
  int32_t b = p.definedTop + p.definedHeight - 1, w = p.definedWidth, h = p.definedHeight;
  if (match != nullptr) {
    l = p.placedLeft;
    t = p.placedTop;
    r = p.placedRight;
    b = p.placedBottom;
    w = p.placedWidth;
    h = p.placedHeight;
  }
  image->SetRLeft(l);
  image->SetRTop(t);
  image->SetRWidth(w);
  image->SetRHeight(h);
  // The corners run top left, top right, bottom left, bottom right, built from four edges, so the
  // stored shape is always upright.
  image->SetP1X(l);
  image->SetP1Y(t);
  image->SetP2X(r);
  image->SetP2Y(t);
  image->SetP3X(l);
  image->SetP3Y(b);
  image->SetP4X(r);
  image->SetP4Y(b);
  for (unsigned i = 0; i < representation->GetImageCount(); ++i) {
    if (representation->GetImage(i)->GetName() == name) {
      // The new image replaces the first one of the same name. The loop ends here because the
      // deletion changes the count and positions it runs on.
      representation->DeleteImage(i);
      break;
    }
  }
  representation->AddImage(image);
}

}  // namespace Tarn
