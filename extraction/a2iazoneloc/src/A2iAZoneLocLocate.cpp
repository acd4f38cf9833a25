// The locate run of the A2iA zone locator: registration per page, zone
// projection, the temporary document table, one engine call for all zones
// and the results written into the mapped and predefined sub-fields (see
// A2iAZoneLoc.h).
//
// Everything a run makes (engine facade, page images, reference document,
// representation, alternative, characters, registration caches and the
// temporary table file) is held by scope guards, so that an exception of any
// step gives it back as the end of a run does.
#include <algorithm>
#include <memory>

#include "internal/A2iAZoneLocTexts.h"
#include "internal/FlagOff.h"
#include "tarn/A2iAEngine.h"
#include "tarn/A2iAZoneLoc.h"
#include "tarn/AutoRegistration.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/FieldResult.h"
#include "tarn/FileUtils.h"
#include "tarn/FormDef.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/Units.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Format.h"

namespace Tarn {
namespace {

// Runs recognition over the zones of a document and turns the answers into sub-fields of one field
// alternative. LocateRun loads the reference document, sizes the per-page caches, has PrepareZone
// place each zone on its page image, writes the boxes into a temporary copy of the table and calls
// the engine once. BRGet and ARGet fill the registration caches on demand, so BRARInit has to come
// before them and BRARRelease after the last zone. Results come back in table order while boxes
// follow the zone list, so the two need separate indexes. The results then go to a test caller or,
// through the mappings, to the locator's field.
constexpr const wchar_t* kRepresentationName = L"A2iAZoneLoc";
constexpr size_t kPathBuffer = 520;
// How far local matching may move a zone around its projection.
constexpr double kLocalShiftMillimetres = 5.0;

// Releases one reference when it goes.
template <typename T>
struct Held {
  // Takes over a reference the caller already has and adds none, so a borrowed object needs its
  // own AddRefCount before it is put here. Copying is barred because two holders would release the
  // same reference twice.
  T* object = nullptr;
  Held() = default;
  explicit Held(T* o) : object(o) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

// Releases every non-null entry when it goes.
template <typename T>
struct HeldList {
  std::vector<T*> items;
  HeldList() = default;
  HeldList(const HeldList&) = delete;
  HeldList& operator=(const HeldList&) = delete;
  ~HeldList() { Clear(); }
  // Entries are set to null but the list keeps its length, so the destructor finds nothing left to
  // release after an explicit call and page indexes stay valid.
  void Clear() {
    for (T*& item : items) {
      if (item != nullptr) item->Release();
      item = nullptr;
    }
  }
};

// Nulling each entry as it is released lets BRARRelease run repeatedly: BRARInit, the end of a run
// and the locator's destructor all call it.
template <typename T>
void ReleaseAndReset(std::vector<T*>& table) {
  for (T*& entry : table) {
    if (entry != nullptr) entry->Release();
    entry = nullptr;
  }
}

int32_t PageCount(XDocument* document) {
  return document != nullptr && document->GetCDocument() != nullptr
             ? static_cast<int32_t>(document->GetCDocument()->GetPageCount())
             : 0;
}

}  // namespace

// Reference document and registration caches ---------------------------------------

XDocument* A2iAZoneLoc::GetXDocRef() {
  // This check stands outside the try block so that a missing project is thrown to the caller,
  // while a bad class path or an unreadable sample gives null. LocateRun turns that null into its
  // own message about the missing reference. A document that is returned belongs to the caller.
  if (GetProject() == nullptr) throw BaseException(ErrorId::kMissingObject);
  XDocument* document = nullptr;
  try {
    if (!BuildClassPath()) return nullptr;
    document = XDocument::Create();
    document->Load(SampleFolder() + L"Sample0.xdc");
    return document;
  } catch (...) {
    if (document != nullptr) document->Release();
    return nullptr;
  }
}

// Turns a zone's page number into an index, with -1 asking for the last page. In a document of 3
// pages, -1 gives 2, 1 stays 1 and 3 gives -1. A result of -1 means there is no such page, which
// is also what an empty document gives.
int32_t A2iAZoneLoc::PageToInt(XDocument* document, int32_t page) {
  if (document == nullptr || document->GetCDocument() == nullptr) return -1;
  const int32_t count = PageCount(document);
  if (page == -1) return count - 1;
  return page >= 0 && page < count ? page : -1;
}

// Each table gets one slot per page and one more at the end for page -1. With 3 pages there are 4
// slots: 0 to 2 for the numbered pages and 3 for the last-page entry. BuildClassPath refreshes
// m_classPath, from which BRGet makes its file names.
void A2iAZoneLoc::BRARInit(int32_t pages) {
  BuildClassPath();
  BRARRelease();
  const size_t size = pages < 0 ? 1 : static_cast<size_t>(pages) + 1;
  m_formDefs.assign(size, nullptr);
  m_autoRegistrations.assign(size, nullptr);
  m_matchResults.assign(size, nullptr);
}

void A2iAZoneLoc::BRARRelease() {
  ReleaseAndReset(m_formDefs);
  ReleaseAndReset(m_autoRegistrations);
  ReleaseAndReset(m_matchResults);
}

// The image is lent, not given: whoever keeps it past the call adds a reference, as the page list
// in LocateRun does. A page outside the document gives null.
Image* A2iAZoneLoc::BitonalPage(XDocument* document, int32_t page) {
  if (document == nullptr || document->GetCDocument() == nullptr || page < 0 || page >= PageCount(document))
    return nullptr;
  return document->GetCDocument()->GetPage(static_cast<unsigned int>(page))->GetBitonalImage(
      GetProject() != nullptr ? GetProject()->GetColorConversion() : nullptr);
}

// Answers true only when both a form definition and a registration are at hand for the page. Both
// stay owned by the caches, so the caller must not release them. On false both outputs are null,
// and PrepareZone falls back to ARGet.
bool A2iAZoneLoc::BRGet(XDocument* reference, int32_t page, FormDef*& form, AutoRegistration*& registration) {
  form = nullptr;
  registration = nullptr;
  const int32_t last = static_cast<int32_t>(m_formDefs.size()) - 1;
  // Rejecting page >= last keeps a numbered page from reaching the final slot, which is reserved
  // for -1. With 4 slots last is 3, so pages 0 to 2 pass and 3 does not.
  if (page < -1 || page >= last || (m_regType != 1 && m_regType != 2) || GetProject() == nullptr) return false;
  const size_t slot = page == -1 ? static_cast<size_t>(last) : static_cast<size_t>(page);
  const std::wstring project = GetProject()->GetProjectPath();
  if (m_formDefs[slot] == nullptr) {
    wchar_t path[kPathBuffer];
    // A definition that can't be loaded counts as absent, so that the caller can try the next file
    // name instead of ending the run.
    const auto load = [](const std::wstring& name) -> FormDef* {
      FormDef* definition = FormDef::Create();
      try {
        definition->Load(name);
        return definition;
      } catch (...) {
        definition->Release();
        return nullptr;
      }
    };
    if (page == -1)
      tarn::platform::FormatIntoW(path, kPathBuffer, L"%s\\Samples%s\\BR_%s_Last.mfd", project.c_str(),
                                  m_classPath.c_str(), m_guid.c_str());
    else
      tarn::platform::FormatIntoW(path, kPathBuffer, L"%s\\Samples%s\\BR_%s_%d.mfd", project.c_str(),
                                  m_classPath.c_str(), m_guid.c_str(), page);
    FormDef* definition = load(path);
    // The file carrying this locator's Guid is tried first, and the one without a Guid serves as
    // the fallback for the page. The order matters, since the first that loads is cached for the
    // rest of the run.
    if (definition == nullptr) {
      if (page == -1)
        tarn::platform::FormatIntoW(path, kPathBuffer, L"%s\\Samples%s\\BR_Last.mfd", project.c_str(),
                                    m_classPath.c_str());
      else
        tarn::platform::FormatIntoW(path, kPathBuffer, L"%s\\Samples%s\\BR_%d.mfd", project.c_str(),
                                    m_classPath.c_str(), page);
      definition = load(path);
    }
    if (definition == nullptr) return false;
    m_formDefs[slot] = definition;
  }
  // When this step fails the form definition stays cached, so the next zone on the page retries
  // the registration without reading the file again.
  if (m_autoRegistrations[slot] == nullptr) {
    AutoRegistration* created = nullptr;
    Image* image = nullptr;
    try {
      created = AutoRegistration::Create();
      FormRegistration& formRegistration = m_formDefs[slot]->GetRegistration();
      formRegistration.InitializeToAutoRegistration(created);
      // Type 1 registers against the template image named by the form definition, at the matching
      // page of the reference; type 2 registers against the reference document itself.
      if (m_regType == 1) {
        image = Image::Create();
        image->Load(formRegistration.GetTemplateFileName(), PageToInt(reference, page));
        created->SetModes(3);
        created->AddTemplate(image);
        image->Release();
        image = nullptr;
      } else {
        created->SetModes(4);
        created->AddTemplate(reference);
      }
    } catch (...) {
      if (image != nullptr) image->Release();
      if (created != nullptr) created->Release();
      return false;
    }
    m_autoRegistrations[slot] = created;
  }
  form = m_formDefs[slot];
  registration = m_autoRegistrations[slot];
  return true;
}

// True means only that the page and registration type are acceptable; the registration may still
// be null when ARCreate failed. The slot is then empty and the next zone on that page tries again.
bool A2iAZoneLoc::ARGet(XDocument* reference, int32_t page, AutoRegistration*& registration) {
  registration = nullptr;
  const int32_t last = static_cast<int32_t>(m_autoRegistrations.size()) - 1;
  if (page < -1 || page >= last || (m_regType != 1 && m_regType != 2)) return false;
  const size_t slot = page == -1 ? static_cast<size_t>(last) : static_cast<size_t>(page);
  if (m_autoRegistrations[slot] == nullptr) m_autoRegistrations[slot] = ARCreate(reference, page);
  registration = m_autoRegistrations[slot];
  return true;
}

// Builds a registration straight from the reference document, without a form definition. The
// caller owns the result, and a failure comes back as null so that the zone is used unregistered.
AutoRegistration* A2iAZoneLoc::ARCreate(XDocument* reference, int32_t page) {
  const int32_t referencePage = PageToInt(reference, page);
  if (referencePage == -1) return nullptr;
  AutoRegistration* registration = nullptr;
  try {
    registration = AutoRegistration::Create();
    Image* bitonal = BitonalPage(reference, referencePage);
    if (m_regType == 1) {
      registration->SetModes(3);
      if (bitonal == nullptr) throw ImageException(ErrorId::kImageNotProcessable);
      registration->AddTemplate(bitonal);
    } else {
      // Local matching needs the page image as a template besides the document, so a missing image
      // is a failure here. Without local matching, type 2 never uses the image and goes on without
      // it.
      if (m_regLocalMatch) {
        registration->SetModes(1);
        if (bitonal == nullptr) throw ImageException(ErrorId::kImageNotProcessable);
        registration->AddTemplate(bitonal);
      }
      registration->SetModes(4);
      registration->AddTemplate(reference);
    }
    return registration;
  } catch (...) {
    if (registration != nullptr) registration->Release();
    return nullptr;
  }
}

// Zone preparation -------------------------------------------------------------------

Image* A2iAZoneLoc::PrepareZone(A2iAZoneLocZone* zone, int32_t referencePages, int32_t documentPages,
                                XDocument* reference, XDocument* document, Image* pageImage, double& left,
                                double& top, double& width, double& height) {
  // Page -1 is worked out separately for each side, as the page counts can differ. With 2
  // reference pages, 5 document pages and 6 cache slots it gives reference page 1, document page 4
  // and slot 5.
  const int32_t zonePage = zone->GetPageNr();
  const int32_t referencePage = zonePage == -1 ? referencePages - 1 : zonePage;
  const int32_t documentPage = zonePage == -1 ? documentPages - 1 : zonePage;
  const int32_t slot = zonePage == -1 ? static_cast<int32_t>(m_matchResults.size()) - 1 : zonePage;
  if (documentPage < 0 || documentPage >= documentPages || BitonalPage(document, documentPage) == nullptr ||
      pageImage == nullptr)
    return nullptr;

  FormDef* form = nullptr;
  AutoRegistration* registration = nullptr;
  bool preprocess = false;
  // Preprocessing is possible only with a form definition. A zone that asks for it but has none
  // still gets a plain registration.
  if (zone->GetPerformBR()) {
    preprocess = BRGet(reference, zonePage, form, registration) && m_regType != 0;
    if (!preprocess) ARGet(reference, zonePage, registration);
  } else {
    ARGet(reference, zonePage, registration);
  }

  MatchResult* match = nullptr;
  // One match serves all zones of a page, so the page is matched for the first of them and the
  // result is kept in the slot. An ImageException leaves the slot null, and the zone then keeps
  // its defined position.
  if (registration != nullptr && m_regType != 0 && slot >= 0 && static_cast<size_t>(slot) < m_matchResults.size()) {
    match = m_matchResults[static_cast<size_t>(slot)];
    if (match == nullptr) {
      try {
        if (m_regType == 2) {
          registration->SetPageIndex(referencePage);
          registration->SetPageIndex2(documentPage);
        }
        match = registration->Match(pageImage, document, -1.0, -1.0, -1.0);
      } catch (const ImageException&) {
        match = nullptr;
      }
      m_matchResults[static_cast<size_t>(slot)] = match;
    }
  }

  const double xRes = pageImage->GetXResolution();
  const double yRes = pageImage->GetYResolution();
  const int32_t x0 = MillimetresToPixels(zone->GetLeft(), xRes);
  const int32_t y0 = MillimetresToPixels(zone->GetTop(), yRes);
  const int32_t w = MillimetresToPixels(zone->GetWidth(), xRes);
  const int32_t h = MillimetresToPixels(zone->GetHeight(), yRes);
  // Both corners are inclusive, hence the -1 here and the +1 when the size is taken back. A zone
  // at x 100 with width 50 runs from 100 to 149; moved by 7 it runs from 107 to 156 and is again
  // 50 wide.
  int32_t nx0 = x0, ny0 = y0, nx1 = x0 + w - 1, ny1 = y0 + h - 1;
  if (match != nullptr) {
    if (m_regLocalMatch) {
      // Local matching works on copies, so an exception halfway through can't leave the box partly
      // moved.
      int32_t l = nx0, t = ny0, r = nx1, b = ny1;
      try {
        registration->LocalMatchZone(pageImage, match, l, t, r, b, nullptr,
                                     MillimetresToPixels(kLocalShiftMillimetres, xRes),
                                     MillimetresToPixels(kLocalShiftMillimetres, yRes));
        nx0 = l, ny0 = t, nx1 = r, ny1 = b;
      } catch (const ImageException&) {
      }
    } else {
      match->ProjectCoordinates(&nx0, &ny0);
      match->ProjectCoordinates(&nx1, &ny1);
    }
  }
  const int32_t nw = nx1 - nx0 + 1;
  const int32_t nh = ny1 - ny0 + 1;
  // Projection can turn the corners around or collapse them; such a zone counts as not prepared
  // and its caller writes an empty box.
  if (nw <= 0 || nh <= 0) return nullptr;
  left = PixelsToMillimetres(nx0, xRes);
  top = PixelsToMillimetres(ny0, yRes);
  width = PixelsToMillimetres(nw, xRes);
  height = PixelsToMillimetres(nh, yRes);

  if (preprocess && form != nullptr) {
    Held<MatchResult> empty;
    MatchResult* used = match;
    // Preprocess is handed a match result in either case; when the page has none, an empty one is
    // made and released at the end of this block.
    if (used == nullptr) used = empty.object = MatchResult::Create();
    return form->GetPreprocessing().Preprocess(pageImage, used, x0, y0, w, h, nx0, ny0, nw, nh);
  }
  // The caller owns whatever is returned and releases its old page entry afterwards. Without this
  // extra reference that release would take away the very image being returned.
  pageImage->AddRefCount();
  return pageImage;
}

// Results ----------------------------------------------------------------------------

std::vector<int32_t> A2iAZoneLoc::GetUnmappedSubfields() const {
  std::vector<int32_t> ids;
  for (unsigned int i = 0; i < m_subfields->GetCount(); ++i) {
    const int32_t id = m_subfields->GetItem(static_cast<int32_t>(i))->GetId();
    if (!m_mappings->ItemExistsBySubfieldId(id)) ids.push_back(id);
  }
  return ids;
}

// Writes one zone's result into every sub-field it is mapped to. The first zone to reach a
// sub-field creates it in the map, whose owner releases it; later zones are merged by the
// sub-field's result type. The counts hold how many zones each sub-field has taken.
void A2iAZoneLoc::SaveResultToMappedSubfields(A2iAZoneLocZone* zone, int32_t page, int32_t left, int32_t top,
                                              int32_t width, int32_t height, const std::wstring& text,
                                              double confidence, XDocChars* characters,
                                              std::map<int32_t, XDocSubField*>& subfields,
                                              std::map<int32_t, int32_t>& counts) {
  for (unsigned int i = 0; i < m_mappings->GetCount(); ++i) {
    A2iAZoneLocMapping* mapping = m_mappings->GetItem(static_cast<int32_t>(i));
    if (mapping->GetZoneId() != zone->GetId()) continue;
    if (!m_subfields->ItemExistsById(mapping->GetSubfieldId())) continue;
    A2iAZoneLocSubfield* model = m_subfields->GetItemById(mapping->GetSubfieldId());
    const auto found = subfields.find(model->GetId());
    if (found == subfields.end()) {
      XDocSubField* sub = XDocSubField::Create();
      subfields[model->GetId()] = sub;
      counts[model->GetId()] = 1;
      sub->SetName(model->GetName());
      sub->SetPageNr(page);
      sub->SetText(text);
      sub->SetConfidence(confidence);
      sub->SetLeft(left);
      sub->SetTop(top);
      sub->SetWidth(width);
      sub->SetHeight(height);
      sub->SetChars(characters, true);
      continue;
    }
    XDocSubField* sub = found->second;
    // The count is read before it is raised, so n is the number of zones merged so far: 1 when the
    // second zone arrives.
    const int32_t n = counts[model->GetId()]++;
    switch (model->GetResultType()) {
      case 0:
        // The better result replaces the whole sub-field. The margin of 1e-6 means that equal
        // confidences keep the zone that came first in mapping order.
        if (sub->GetConfidence() + 1e-6 < confidence) {
          sub->SetPageNr(page);
          sub->SetText(text);
          sub->SetConfidence(confidence);
          sub->SetLeft(left);
          sub->SetTop(top);
          sub->SetWidth(width);
          sub->SetHeight(height);
          sub->SetChars(characters, true);
        }
        break;
      case 1: {
        // Texts are joined in the order the zones are handled, with the delimiter between them.
        sub->SetText(sub->GetText() + model->GetDelimiter() + text);
        const int32_t l = std::min(sub->GetLeft(), left);
        const int32_t t = std::min(sub->GetTop(), top);
        // The box grows to enclose both zones, and all four edges are taken before any setter
        // changes the old ones. Left 10 with width 20 and left 25 with width 15 give edges 10 and
        // 39, so the width becomes 30.
        const int32_t r = std::max(sub->GetLeft() + sub->GetWidth(), left + width) - 1;
        const int32_t b = std::max(sub->GetTop() + sub->GetHeight(), top + height) - 1;
        sub->SetLeft(l);
        sub->SetTop(t);
        sub->SetWidth(r - l + 1);
        sub->SetHeight(b - t + 1);
        // A running mean over the zones: 0.8 and 0.6 give 0.7 with n = 1, and a third zone of 0.4
        // gives (2 * 0.7 + 0.4) / 3 = 0.6.
        sub->SetConfidence((n * sub->GetConfidence() + confidence) / (n + 1));
        break;
      }
      default:
        throw BaseException(ErrorId::kNotSupported);
    }
  }
}

// The run ----------------------------------------------------------------------------

void A2iAZoneLoc::LocateRun(XDocument* document, LocatorDef* definition, A2iAZoneLocZone* testZone,
                            std::wstring* text, double* confidence, std::wstring* error) {
  if (document == nullptr) throw BaseException(ErrorId::kMissingObject);
  XDocField* field = nullptr;
  // A definition means a real run, whose field is emptied before anything can fail, so a run that
  // throws leaves no earlier results behind. A test run passes no definition and touches no field.
  if (definition != nullptr) {
    field = document->GetLocatorByName(definition->GetName());
    if (field == nullptr) throw BaseException(ErrorId::kMissingObject, definition->GetName());
    field->Clear();
    field->ClearSubFields();
    field->SetFieldType(static_cast<eExtractionFieldType>(2));
  }
  Held<XDocument> reference(GetXDocRef());
  if (reference.object == nullptr)
    throw LocatorException(kA2iALocatorRunError, A2iAZoneLocString(A2iAZoneLocText::kNoReference));
  const int32_t referencePages = PageCount(reference.object);
  const int32_t documentPages = PageCount(document);
  // Declared after the reference document, this guard runs before it, so the registrations built
  // from the reference are released first.
  struct Caches {
    A2iAZoneLoc* self;
    ~Caches() { self->BRARRelease(); }
  } caches{this};
  BRARInit(documentPages);

  Held<XDocRepresentation> representation;
  if (document->RepresentationExists(kRepresentationName)) {
    representation.object = document->GetRepresentationByName(kRepresentationName);
    // The holder releases its object at the end of the run, so a representation that was only
    // looked up needs a reference of its own.
    representation.object->AddRefCount();
  } else {
    representation.object = XDocRepresentation::Create();
    representation.object->SetName(kRepresentationName);
    document->AddRepresentation(representation.object);
  }
  Held<XDocFieldAlternative> alternative(XDocFieldAlternative::Create());
  std::unique_ptr<A2iABaseEngine> engine;
  if (m_reader == 0)
    engine = std::make_unique<A2iACheckReaderEngine>();
  else
    engine = std::make_unique<A2iAFieldReaderEngine>();
  const std::wstring tempName = GetA2iATableTempName();

  std::vector<std::wstring> texts;
  std::vector<double> confidences;
  HeldList<XDocChars> characters;
  std::vector<PixelBox> boxes(m_zones->GetCount());
  {
    // The temporary table never outlives the run.
    struct TempFile {
      const std::wstring& name;
      ~TempFile() { TarnDeleteFile(name); }
    } tempFile{tempName};

    HeldList<Image> pages;
    pages.items.assign(static_cast<size_t>(std::max(documentPages, 0)), nullptr);
    const auto fill = [&](int32_t page) {
      Image*& entry = pages.items[static_cast<size_t>(page)];
      // An entry that is already filled is left alone, so an image that preprocessing put there is
      // not replaced by the plain page.
      if (entry == nullptr && (entry = BitonalPage(document, page)) != nullptr) entry->AddRefCount();
    };
    if (documentPages > 0) fill(0);

    A2iATable* clone = nullptr;
    {
      // With the flag off, a document type change reported during cloning can't make
      // OnDocumentTypeChanged rebuild the locator's predefined sub-fields.
      FlagOff updates(m_predefinedUpdate);
      clone = m_table->Clone();
    }
    Held<A2iATable> heldClone(clone);
    for (unsigned int i = 0; i < m_zones->GetCount(); ++i) {
      A2iAZoneLocZone* zone = m_zones->GetItem(static_cast<int32_t>(i));
      const int32_t page = zone->GetPageNr();
      Image* prepared = nullptr;
      double left = 0, top = 0, width = 0, height = 0;
      if (page >= 0 && page < documentPages) {
        fill(page);
        Image*& entry = pages.items[static_cast<size_t>(page)];
        prepared = PrepareZone(zone, referencePages, documentPages, reference.object, document, entry, left, top,
                               width, height);
        if (prepared != nullptr) {
          // The prepared image replaces the page's entry, so later zones on the page and the
          // engine work on it.
          if (entry != nullptr) entry->Release();
          entry = prepared;
        }
      }
      if (prepared != nullptr) {
        // The box is written in millimetres to the table and kept in pixels in boxes, under the
        // zone's index in the list.
        clone->SetValues(zone->GetName(), left, top, width, height);
        boxes[i] = {MillimetresToPixels(left, prepared->GetXResolution()),
                    MillimetresToPixels(top, prepared->GetYResolution()),
                    MillimetresToPixels(width, prepared->GetXResolution()),
                    MillimetresToPixels(height, prepared->GetYResolution())};
      } else {
        // The zone keeps its row with an empty box, because the engine has to return one result
        // for each zone.
        clone->SetValues(zone->GetName(), 0, 0, 0, 0);
      }
    }
    CreateDataFolderIfNotExists();
    clone->SetFileName(tempName);
    clone->Flush();
    // The holder gives up the table first, so the explicit release that follows is the only one.
    heldClone.object = nullptr;
    clone->Release();

    // The check reader gets every page of the document. For the other reader, only the first page
    // and the pages of zones are filled, and the rest stay null.
    if (m_reader == 0)
      for (int32_t page = 0; page < documentPages; ++page) fill(page);
    std::wstring message;
    if (!engine->Recognize(pages.items, tempName, texts, confidences, characters.items, message))
      throw LocatorException(kA2iALocatorRunError, message);
  }

  const size_t zoneCount = m_zones->GetCount();
  // Everything below checks its indexes against zoneCount alone, so all three result lists must
  // have exactly that length.
  if (texts.size() != zoneCount || confidences.size() != zoneCount || characters.items.size() != zoneCount)
    throw LocatorException(kA2iALocatorRunError, L"Internal zone count mismatch.");

  // Characters from page coordinates to their zone's; an entry without
  // characters is skipped.
  for (size_t i = 0; i < zoneCount; ++i) {
    A2iAZoneLocZone* zone = m_zones->GetItem(static_cast<int32_t>(i));
    bool isNew = false;
    // GetIndex counts from 1, so position is the zone's place in the results, while i is its place
    // in the boxes. A zone that is first in the list but third in the table uses boxes[0] and
    // characters.items[2].
    const int32_t position = m_table->GetIndex(zone->GetName(), isNew) - 1;
    if (isNew || position < 0 || static_cast<size_t>(position) >= zoneCount) continue;
    XDocChars* chars = characters.items[static_cast<size_t>(position)];
    if (chars == nullptr) continue;
    for (unsigned int c = 0; c < chars->GetCount(); ++c) {
      XDocChar* ch = chars->GetItem(static_cast<int32_t>(c));
      // A character at x 130 in a zone whose box starts at 100 ends up at 30.
      ch->SetLeft(ch->GetLeft() - boxes[i].left);
      ch->SetTop(ch->GetTop() - boxes[i].top);
    }
  }

  if (testZone != nullptr) {
    int32_t n = -1;
    // The zone is looked up by its id in the locator's own list, and only then by name in the
    // table. A zone missing from either gives empty text, confidence 0 and the error text.
    if (m_zones->ItemExistsById(testZone->GetId())) {
      bool isNew = false;
      n = m_table->GetIndex(m_zones->GetItemById(testZone->GetId())->GetName(), isNew) - 1;
      if (isNew) n = -1;
    }
    const bool found = n >= 0 && static_cast<size_t>(n) < zoneCount;
    if (text != nullptr) *text = found ? texts[static_cast<size_t>(n)] : std::wstring();
    if (confidence != nullptr) *confidence = found ? confidences[static_cast<size_t>(n)] : 0.0;
    if (error != nullptr) *error = found ? std::wstring() : std::wstring(L"Zone not found");
    return;
  }
  if (field == nullptr) return;

  std::map<int32_t, XDocSubField*> subfields;
  // Gives back the run's references to the sub-fields on every way out, including the exception
  // for an unsupported result type.
  struct SubfieldRefs {
    std::map<int32_t, XDocSubField*>& map;
    ~SubfieldRefs() {
      for (auto& entry : map) entry.second->Release();
    }
  } subfieldRefs{subfields};
  std::map<int32_t, int32_t> counts;
  std::vector<int32_t> handled;
  for (unsigned int i = 0; i < m_mappings->GetCount(); ++i) {
    const int32_t zoneId = m_mappings->GetItem(static_cast<int32_t>(i))->GetZoneId();
    // SaveResultToMappedSubfields goes through all mappings of a zone by itself. A zone mapped to
    // two sub-fields would otherwise be merged twice into each, doubling joined text and skewing
    // the mean.
    if (std::find(handled.begin(), handled.end(), zoneId) != handled.end()) continue;
    handled.push_back(zoneId);
    if (!m_zones->ItemExistsById(zoneId)) continue;
    A2iAZoneLocZone* zone = m_zones->GetItemById(zoneId);
    bool isNew = false;
    const int32_t n = m_table->GetIndex(zone->GetName(), isNew) - 1;
    // A zone without a field in the table has no result.
    if (isNew || n < 0 || static_cast<size_t>(n) >= zoneCount) continue;
    // The box is found by the zone's place in the list, the text and confidence by its place in
    // the table.
    const int32_t k = m_zones->GetIndexById(zoneId);
    const PixelBox& box = boxes[static_cast<size_t>(k)];
    SaveResultToMappedSubfields(zone, zone->GetPageNr(), box.left, box.top, box.width, box.height,
                                texts[static_cast<size_t>(n)], confidences[static_cast<size_t>(n)],
                                characters.items[static_cast<size_t>(n)], subfields, counts);
  }
  for (auto& entry : subfields) alternative.object->AddSubField(entry.second);

  for (int32_t id : GetUnmappedSubfields()) {
    A2iAZoneLocSubfield* model = m_subfields->GetItemById(id);
    Held<XDocSubField> sub(XDocSubField::Create());
    sub.object->SetName(model->GetName());
    // Only a predefined sub-field of the check reader can be filled without a zone. Other unmapped
    // ones are still added, carrying just their name.
    if (m_reader == 0 && model->GetClass() == 1) {
      if (FieldResult* result = engine->GetPredefFieldResult(model->GetPredefId())) {
        sub.object->SetText(result->GetText());
        sub.object->SetConfidence(result->GetConfidence());
        sub.object->SetPageNr(result->GetPageIndex());
        if (XDocChars* word = result->GetWord()) {
          sub.object->SetLeft(word->GetLeft());
          sub.object->SetTop(word->GetTop());
          sub.object->SetWidth(word->GetWidth());
          sub.object->SetHeight(word->GetHeight());
        }
        sub.object->SetChars(nullptr, false);
      }
    }
    alternative.object->AddSubField(sub.object);
  }
  // The alternative reaches the field only once it is complete, so an exception earlier in the run
  // leaves the field without a partial result.
  field->AddAlternative(alternative.object);
}

}  // namespace Tarn
