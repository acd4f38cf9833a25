// AdvZoneLoc: the locate driver (a run, the zone walk, the result field's
// assembly), the road of one zone through the run (page, registration,
// preparation, reading, results; see AdvZoneLocRun.h), the PDF text road
// and the definition editor's registration tests.
#include <map>

#include "internal/AdvZoneLocTexts.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocRun.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/Held.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/RecogProfile.h"
#include "tarn/RecogProfiles.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocZone.h"
#include "tarn/XDocument.h"
#include "tarn/ZoneRecogProfileOMR.h"
#include "tarn/ZoneRecognizing.h"

namespace Tarn {
namespace {

constexpr const wchar_t* kRepresentationName = L"AdvZoneLoc";

XDocZone* StoredPlacement(XDocument* document, const std::wstring& name) {
  if (document->GetRepresentationCount() == 0) return nullptr;
  XDocRepresentation* representation = document->GetRepresentation(0);
  for (unsigned i = 0; i < representation->GetZoneCount(); ++i)
    if (representation->GetZone(i)->GetName() == name) return representation->GetZone(i);
  return nullptr;
}

}  // namespace

void AdvZoneLoc::TestSingleZone(XDocument* document, Image* /*image*/, AdvZoneLocZone* zone, std::wstring& text,
                                double& confidence, std::wstring* diagnosticText, TestOptions options) {
  LocateInternal(document, nullptr, zone, &text, &confidence, diagnosticText, options);
}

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
  Held<XDocRepresentation> representation(XDocRepresentation::Create());
  representation->SetName(kRepresentationName);
  document->AddRepresentation(representation.object);
  return representation.Take();
}

Image* AdvZoneLoc::PageImage(CDocument* imageDocument, int32_t page) {
  if (imageDocument == nullptr || page < 0 || page >= int32_t(imageDocument->GetPageCount())) return nullptr;
  return imageDocument->GetPage(page)->GetBitonalImage(GetProject() != nullptr ? GetProject()->GetColorConversion()
                                                                               : nullptr);
}

void AdvZoneLoc::InitXDocLocField(XDocField* field) {
  field->Clear();
  field->ClearSubFields();
  field->SetFieldType(eExtractionFieldType(2));
}

void AdvZoneLoc::GetUnmappedSubfields(std::vector<int32_t>& ids) {
  ids.clear();
  for (unsigned i = 0; i < m_subfields->GetCount(); ++i) {
    const int32_t id = m_subfields->GetItem(int32_t(i))->GetId();
    if (m_mappings->GetItemBySubfieldId(id) == nullptr) ids.push_back(id);
  }
}

void AdvZoneLoc::LocateInternal(XDocument* document, LocatorDef* locatorDef, AdvZoneLocZone* testZone,
                                std::wstring* text, double* confidence, std::wstring* diagnosticText,
                                TestOptions options) {
  if (document == nullptr) throw BaseException(ErrorId::kMissingObject);
  ClearImageCaches();

  // The result field, cleared.
  XDocField* field = nullptr;
  if (locatorDef != nullptr) {
    if (!document->LocatorExists(locatorDef->GetName()))
      throw LocatorException(kLocatorGroupError, L"The document has no result field for the locator \"" +
                                                     locatorDef->GetName() + L"\".");
    field = document->GetLocatorByName(locatorDef->GetName());
    InitXDocLocField(field);
  }

  // The reference sample and the manual anchors.
  Held<XDocument> reference(GetXDocRef());
  if (reference.object == nullptr)
    throw LocatorException(kLocatorNoReference, AdvZoneLocString(AdvZoneLocText::kNoReference));
  LocateManualAnchors(reference.object, document, testZone != nullptr ? testZone->GetId() : -1);

  // The run, which gives back its tables and sub-fields however it ends.
  const RunShape shape = AdvZoneLocRun::ShapeOf(*this, reference.object, document);
  Held<XDocRepresentation> representation(GetRepresentation(document));
  RunDocuments documents;
  documents.reference = reference.object;
  documents.document = document;
  documents.representation = representation.object;
  documents.diagnosticText = diagnosticText;
  AdvZoneLocRun run(*this, shape, documents, options, testZone != nullptr);

  if (testZone != nullptr) {
    // Single-zone road: the one result a test keeps, unless its anchors failed.
    run.LocateZone(testZone);
    if ((options & kTestRun) != 0) return;
    std::wstring resultText;
    double resultConfidence = 0.0;
    const AdvZoneLocRun::SubFieldMap& kept = run.SubFields();
    if (!ExistsFailedAnchors(testZone->GetId()) && !kept.empty() && kept.begin()->second != nullptr) {
      resultText = kept.begin()->second->GetText();
      resultConfidence = kept.begin()->second->GetConfidence();
    }
    if (text != nullptr) *text = resultText;
    if (confidence != nullptr) *confidence = resultConfidence;
    return;
  }
  LocateZones(run);
  if ((options & kTestRun) == 0) AssembleResult(run, field);
}

// The mapped zones in mapping order, then the group zones nothing maps; a
// zone that belongs to another zone's group is read with its group.
void AdvZoneLoc::LocateZones(AdvZoneLocRun& run) {
  std::map<int32_t, bool> done;
  for (unsigned i = 0; i < m_mappings->GetCount(); ++i) {
    const int32_t zoneId = m_mappings->GetItem(int32_t(i))->GetZoneId();
    if (done.count(zoneId) != 0) continue;
    AdvZoneLocZone* zone = m_zones->GetItemById(zoneId);
    if (zone->GetGroupId() == -1 || zone->GetGroupId() == zone->GetId()) run.LocateZone(zone);
    done[zoneId] = true;
  }
  for (unsigned i = 0; i < m_zones->GetCount(); ++i) {
    AdvZoneLocZone* zone = m_zones->GetItem(int32_t(i));
    if (zone->GetGroupId() != zone->GetId() || done.count(zone->GetId()) != 0) continue;
    run.LocateZone(zone);
    done[zone->GetId()] = true;
  }
}

// The result field's one alternative: the checks of the anchors and of the
// local re-registration, the filled sub-fields (ascending id), the unmapped
// ones (list order) and the registration confidences (ascending page).
void AdvZoneLoc::AssembleResult(AdvZoneLocRun& run, XDocField* field) {
  AdvZoneLocRun::SubFieldMap& subFields = run.SubFields();
  if (!m_failedAnchors.empty()) InvalidateFailedManualAnchors(subFields, run.LocalRegistrations());
  if (m_settings.localImage) run.CheckLocalRegistration();
  Held<XDocFieldAlternative> alternative(XDocFieldAlternative::Create());
  for (auto& entry : subFields) alternative.object->AddSubField(entry.second);
  std::vector<int32_t> unmapped;
  GetUnmappedSubfields(unmapped);
  for (int32_t id : unmapped) {
    Held<XDocSubField> empty(XDocSubField::Create());
    empty.object->SetName(m_subfields->GetItemById(id)->GetName());
    alternative.object->AddSubField(empty.object);
  }
  run.AppendRegistrationConfidence(alternative.object);
  if (field != nullptr) field->AddAlternative(alternative.object);
}

std::wstring AdvZoneLoc::MapCheckBoxText(const std::wstring& text, AdvZoneLocZone* zone, RecogProfile* profile) {
  if (text != L"1" && text != L"0" && text != L"~") return text;
  if (zone->GetOverrideResultStrings())
    return text == L"1" ? zone->GetResultStringChecked()
           : text == L"0" ? zone->GetResultStringUnchecked()
                          : zone->GetResultStringUnsure();
  auto* omr = dynamic_cast<ZoneRecogProfileOMR*>(profile);
  if (omr == nullptr) return text;
  return text == L"1" ? omr->GetResultStringForMarkedOMR()
         : text == L"0" ? omr->GetResultStringForUnmarkedOMR()
                        : omr->GetResultStringForUnsureOMR();
}

bool AdvZoneLoc::GetTextFromPDFRepresentation(XDocument* document, int32_t page, const tagZoneRect& zone,
                                              std::wstring& text, double& confidence, XDocChars* characters) {
  const int32_t left = zone.left, top = zone.top, width = zone.width, height = zone.height;
  XDocRepresentation* pdf = nullptr;
  for (unsigned i = 0; i < document->GetRepresentationCount() && pdf == nullptr; ++i)
    if (document->GetRepresentation(i)->GetName() == L"PDFTEXT") pdf = document->GetRepresentation(i);
  if (pdf == nullptr || page < 0 || page >= int32_t(pdf->GetPageCount())) return false;
  XDocPage* xpage = pdf->GetPage(unsigned(page));
  const int64_t zoneLeft = left, zoneTop = top, zoneRight = int64_t(left) + width - 1,
                zoneBottom = int64_t(top) + height - 1;
  const std::wstring separators = pdf->GetWordSeparationCharacters();
  auto isSeparator = [&](const XDocWord* w) {
    return w->GetText().size() == 1 && separators.find(w->GetText()[0]) != std::wstring::npos;
  };
  auto charWidth = [](const XDocWord* w) {
    return w->GetText().empty() ? int64_t(w->GetWidth()) : int64_t(w->GetWidth()) / int64_t(w->GetText().size());
  };
  bool any = false;
  std::vector<const XDocWord*> kept;
  for (unsigned i = 0; i < xpage->GetWordCount(); ++i) {
    const XDocWord* w = xpage->GetWord(i);
    const int64_t wl = w->GetLeft(), wt = w->GetTop(), wr = wl + w->GetWidth() - 1, wb = wt + w->GetHeight() - 1;
    if (wl < zoneLeft || wt < zoneTop || wr > zoneRight || wb > zoneBottom) continue;
    any = true;
    bool dropped = false;
    for (const tagZoneRect& r : m_blankoutRects) {
      const int64_t rl = zoneLeft + r.left, rt = zoneTop + r.top, rr = rl + r.width - 1, rb = rt + r.height - 1;
      if (!(rl < wr && wl < rr && rt < wb && wt < rb)) continue;
      const double ox = double(std::min(rr, wr) - std::max(rl, wl) + 1);
      const double oy = double(std::min(rb, wb) - std::max(rt, wt) + 1);
      if (w->GetWidth() > 0 && w->GetHeight() > 0 && ox / w->GetWidth() > 0.2 && oy / w->GetHeight() > 0.2) {
        dropped = true;
        break;
      }
    }
    if (!dropped) kept.push_back(w);
  }
  if (!any) return false;
  text.clear();
  confidence = 0.0;  // every word blanked out: an empty text without confidence
  if (kept.empty()) return true;
  int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
  for (size_t i = 0; i < kept.size(); ++i) {
    const XDocWord* w = kept[i];
    if (i > 0) {
      const XDocWord* previous = kept[i - 1];
      if (w->GetTextLineIndex() != previous->GetTextLineIndex()) {
        text += L"\r\n";
      } else {
        const int64_t gap = int64_t(w->GetLeft()) - (int64_t(previous->GetLeft()) + previous->GetWidth() - 1) - 1;
        const bool tight = (isSeparator(w) && gap < charWidth(previous) / 3) ||
                           (isSeparator(previous) && gap < charWidth(w) / 3);
        if (!tight) text += L" ";
      }
    }
    text += w->GetText();
    l = std::min<int64_t>(l, w->GetLeft());
    t = std::min<int64_t>(t, w->GetTop());
    r = std::max<int64_t>(r, int64_t(w->GetLeft()) + w->GetWidth() - 1);
    b = std::max<int64_t>(b, int64_t(w->GetTop()) + w->GetHeight() - 1);
  }
  confidence = 1.0;
  if (characters != nullptr) {
    // One character with the whole text, placed relative to the zone.
    Held<XDocChar> c(XDocChar::Create());
    c->SetText(text);
    c->SetLeft(int32_t(l - zoneLeft));
    c->SetTop(int32_t(t - zoneTop));
    c->SetWidth(int32_t(r - l + 1));
    c->SetHeight(int32_t(b - t + 1));
    c->SetConf(1.0);
    characters->AppendItem(c.object);
  }
  return true;
}

// The zone road -------------------------------------------------------------------------

namespace {

// The zone a group or parent id names: the zone itself for -1 or its own id.
AdvZoneLocZone* RelatedZone(AdvZoneLocZones* zones, AdvZoneLocZone* zone, int32_t id) {
  if (id == -1 || id == zone->GetId()) return zone;
  if (!zones->ItemExistsById(id))
    throw LocatorException(kLocatorGroupError, L"The zone \"" + zone->GetName() + L"\" names a group or parent zone " +
                                                   std::to_wstring(id) + L" that the definition does not hold.");
  return zones->GetItemById(id);
}

// A prepared zone that kept nothing of its page reads empty.
bool Empty(const PreparedZone& prepared) { return prepared.placedWidth <= 0 || prepared.placedHeight <= 0; }

ZoneResult PlacedResult(const ZonePage& page, const PreparedZone& prepared) {
  ZoneResult result;
  result.page = page.documentPage;
  result.left = prepared.placedLeft;
  result.top = prepared.placedTop;
  result.width = prepared.placedWidth;
  result.height = prepared.placedHeight;
  return result;
}

// The margin of white around a zone image given to an OCR recognition, in
// pixels: recognizers read characters that touch the image edge poorly.
constexpr int32_t kOcrFrame = 5;

}  // namespace

// A prepared member of a group zone, its image held.
struct AdvZoneLocRun::GroupMember {
  AdvZoneLocZone* zone;
  Image* image;
  PreparedZone prepared;
};

void AdvZoneLocRun::LocateZone(AdvZoneLocZone* zone) {
  AdvZoneLocZone* group = RelatedZone(locator_.m_zones, zone, zone->GetGroupId());
  AdvZoneLocZone* parent = RelatedZone(locator_.m_zones, zone, zone->GetParentId());
  if (zone->GetParentId() != -1 && zone->GetGroupId() != -1)
    throw LocatorException(kLocatorGroupError,
                           L"The zone \"" + zone->GetName() + L"\" is both a group member and a child zone.");
  const ZonePage page = FindZonePage(zone, parent);
  if (page.image == nullptr) {
    // A page the document does not have, or one without image: empty.
    if ((options_ & kTestRun) == 0) SaveEmptyResult(zone);
    return;
  }
  const PageRegistration registration =
      RegisterPage(parent, page.stored != nullptr ? page.stored->GetPageNr() : parent->GetPageNr());
  RecogProfile* profile = ZoneProfile(zone);
  if (zone->GetGroupId() == -1)
    ReadSingleZone(zone, parent, page, registration, profile);
  else
    ReadGroupZone(zone, group, page, registration, profile);
}

// The zone's page: that of a placement stored in the document, else the
// parent's; page -1 is the last page of each document and the last slot.
ZonePage AdvZoneLocRun::FindZonePage(AdvZoneLocZone* zone, AdvZoneLocZone* parent) {
  ZonePage page;
  page.stored = StoredPlacement(documents_.document, zone->GetName());
  const int32_t number = page.stored != nullptr ? page.stored->GetPageNr() : parent->GetPageNr();
  page.referencePage = page.documentPage = page.slot = number;
  if (number == -1) {
    page.referencePage = shape_.referencePageCount - 1;
    page.documentPage = shape_.documentPageCount - 1;
    page.slot = shape_.documentPageCount;
  }
  if (page.documentPage >= 0 && page.documentPage < shape_.documentPageCount)
    page.image = locator_.PageImage(documents_.document->GetCDocument(), page.documentPage);
  return page;
}

// The form definition and registration of a zone's page: with PerformBR the
// form definition's (else the one without), otherwise the one without.
PageRegistration AdvZoneLocRun::RegisterPage(AdvZoneLocZone* parent, int32_t page) {
  PageRegistration registration;
  if (parent->GetPerformBR()) {
    registration.formDefFound = BRGet(page, &registration.formDef, &registration.registration);
    if (!registration.formDefFound) ARGet(page, &registration.registration);
    if (locator_.m_settings.modes == 0) registration.formDefFound = false;
  } else {
    ARGet(page, &registration.registration);
  }
  return registration;
}

// The zone's recognition profile, and the recognition service made on first
// use; a test run recognises nothing and needs neither.
RecogProfile* AdvZoneLocRun::ZoneProfile(AdvZoneLocZone* zone) {
  if ((options_ & kTestRun) != 0) return nullptr;
  Project* project = locator_.GetProject();
  if (project == nullptr || project->GetRecogProfiles() == nullptr) throw BaseException(ErrorId::kMissingObject);
  RecogProfile* profile = project->GetRecogProfiles()->GetItemById(zone->GetRecogProfileId());
  if (locator_.m_zoneRecognizing == nullptr) locator_.m_zoneRecognizing = ZoneRecognizing::Create();
  return profile;
}

SLocalRegInfo* AdvZoneLocRun::EntryFor(int32_t zoneId) { return singleZone_ ? nullptr : &localRegInfo_[zoneId]; }

void AdvZoneLocRun::ReadSingleZone(AdvZoneLocZone* zone, AdvZoneLocZone* parent, const ZonePage& page,
                                   const PageRegistration& registration, RecogProfile* profile) {
  Held<Image> zoneImage(Image::Create());
  Held<XDocChars> characters(XDocChars::Create());
  MatchResult* match = nullptr;
  PreparedZone prepared;
  PrepareZone(parent, page, registration, zoneImage.object, &match, prepared, EntryFor(zone->GetId()));
  if ((options_ & kTestRun) != 0) return;
  if (Empty(prepared)) {
    SaveResult(zone, ZoneResult{});
    return;
  }
  ZoneResult result = PlacedResult(page, prepared);
  result.characters = characters.object;
  // The PDF's words lie where the document puts them: a weak registration
  // does not void their confidence.
  if (!ReadZoneImage(zone, zoneImage.object, page, prepared, profile, result))
    locator_.AdjustConfidence(result.confidence, registration.registration, match, page.stored);
  // OMR and other zones: their marks are no characters of the text.
  if (profile == nullptr || profile->GetSubtype() != RECOG_SUBTYPE_OCR) result.characters = nullptr;
  SaveZone(zone, zoneImage.object, match, page, prepared, result);
}

// Reads one prepared zone image: an OCR zone from the document's PDF text
// when it may and the text is there, else through the recognition service
// inside a white frame; other zones directly, their check-box answers mapped.
// The confidence is not yet adjusted to the registration. True when the
// text came from the PDF.
bool AdvZoneLocRun::ReadZoneImage(AdvZoneLocZone* zone, Image* zoneImage, const ZonePage& page,
                                  const PreparedZone& prepared, RecogProfile* profile, ZoneResult& result) {
  ZoneRecogProfile* zoneProfile = dynamic_cast<ZoneRecogProfile*>(profile);
  ZoneRecognizing* recognizing = locator_.m_zoneRecognizing;
  const int32_t w = int32_t(zoneImage->GetImageWidth()), h = int32_t(zoneImage->GetImageHeight());
  int32_t code = 0;
  if (profile != nullptr && profile->GetSubtype() == RECOG_SUBTYPE_OCR) {
    const tagZoneRect defined{prepared.definedLeft, prepared.definedTop, prepared.definedWidth, prepared.definedHeight};
    if (zone->GetUsePDFTextIfAvailable() &&
        locator_.GetTextFromPDFRepresentation(documents_.document, page.documentPage, defined, result.text,
                                              result.confidence, result.characters))
      return true;  // the PDF text's character is placed relative to the zone already
    Held<Image> framed(Image::Create());
    framed.object->CreateBinaryImage(uint32_t(w + 2 * kOcrFrame), uint32_t(h + 2 * kOcrFrame),
                                     zoneImage->GetXResolution(), zoneImage->GetYResolution());
    framed.object->CopyRectSafe(zoneImage, 0, 0, kOcrFrame, kOcrFrame, w, h, true);
    code = recognizing->Recognize(framed.object, zoneProfile, 0, 0, w + 2 * kOcrFrame, h + 2 * kOcrFrame, result.text,
                                  result.confidence, result.characters, false, nullptr);
    // The recognised characters leave the frame.
    for (unsigned i = 0; i < result.characters->GetCount(); ++i) {
      XDocChar* c = result.characters->GetItem(int32_t(i));
      c->SetLeft(c->GetLeft() - kOcrFrame);
      c->SetTop(c->GetTop() - kOcrFrame);
    }
  } else {
    code = recognizing->Recognize(zoneImage, zoneProfile, 0, 0, w, h, result.text, result.confidence, result.characters,
                                  true, documents_.diagnosticText);
    result.text = AdvZoneLoc::MapCheckBoxText(result.text, zone, profile);
  }
  if (code < 0) {
    result.text.clear();
    result.confidence = 0.0;
  }
  return false;
}

// The zone's image into the document's representation, its result into the
// mapped sub-fields.
void AdvZoneLocRun::SaveZone(AdvZoneLocZone* zone, Image* image, MatchResult* match, const ZonePage& page,
                             const PreparedZone& prepared, const ZoneResult& result) {
  locator_.SaveXDocImage(image, match, documents_.representation, zone->GetName(), page.documentPage, prepared);
  SaveResult(zone, result);
}

// Prepares every member of the group that keeps something of its page; a
// member that keeps nothing reads empty.
void AdvZoneLocRun::PrepareGroupMembers(AdvZoneLocZone* group, const ZonePage& page,
                                        const PageRegistration& registration, std::vector<GroupMember>& members) {
  AdvZoneLocZones* zones = locator_.m_zones;
  for (unsigned i = 0; i < zones->GetCount(); ++i) {
    AdvZoneLocZone* member = zones->GetItem(int32_t(i));
    if (member->GetGroupId() != group->GetId() || member->GetId() == member->GetGroupId()) continue;
    Held<Image> image(Image::Create());
    MatchResult* memberMatch = nullptr;
    PreparedZone prepared;
    ZonePage memberPage = page;
    memberPage.stored = StoredPlacement(documents_.document, member->GetName());
    PrepareZone(member, memberPage, registration, image.object, &memberMatch, prepared, EntryFor(member->GetId()));
    if ((options_ & kTestRun) != 0) continue;
    if (Empty(prepared)) {
      SaveResult(member, ZoneResult{});
      continue;
    }
    members.push_back({member, image.object, prepared});
    image.object = nullptr;
  }
}

// A group zone: its members are prepared, copied into the group's image
// (clipped to it: a member may reach beyond) and read in one recognition;
// the group keeps the joined text, each member its own. A single-zone test
// keeps the result of the zone under test.
void AdvZoneLocRun::ReadGroupZone(AdvZoneLocZone* zone, AdvZoneLocZone* group, const ZonePage& page,
                                  const PageRegistration& registration, RecogProfile* profile) {
  std::vector<GroupMember> members;
  struct GiveMembers {
    std::vector<GroupMember>& members;
    ~GiveMembers() {
      for (GroupMember& m : members)
        if (m.image != nullptr) m.image->Release();
    }
  } giveMembers{members};
  PrepareGroupMembers(group, page, registration, members);
  Held<Image> groupImage(Image::Create());
  MatchResult* match = nullptr;
  PreparedZone groupPrepared;
  PrepareZone(group, page, registration, groupImage.object, &match, groupPrepared, EntryFor(zone->GetId()));
  if ((options_ & kTestRun) != 0) return;
  if (Empty(groupPrepared)) {
    SaveResult(zone, ZoneResult{});
    return;
  }
  std::vector<int32_t> lefts, tops, widths, heights;
  for (GroupMember& m : members) {
    const int32_t x = m.prepared.placedLeft - groupPrepared.placedLeft;
    const int32_t y = m.prepared.placedTop - groupPrepared.placedTop;
    const int32_t w = int32_t(m.image->GetImageWidth()), h = int32_t(m.image->GetImageHeight());
    groupImage.object->CopyRectSafe(m.image, 0, 0, x, y, w, h, true);
    lefts.push_back(x);
    tops.push_back(y);
    widths.push_back(w);
    heights.push_back(h);
  }
  std::vector<std::wstring> texts(members.size());
  std::vector<double> confidences(members.size(), 0.0);
  const int32_t code = locator_.m_zoneRecognizing->Recognize(
      groupImage.object, dynamic_cast<ZoneRecogProfile*>(profile), int32_t(members.size()), lefts, tops, widths,
      heights, texts, confidences, true, documents_.diagnosticText);
  locator_.AdjustConfidence(confidences, registration.registration, match, page.stored);
  if (code < 0) AdvZoneLoc::ThrowException(code);
  texts.resize(members.size());
  confidences.resize(members.size(), 0.0);
  for (size_t i = 0; i < members.size(); ++i)
    texts[i] = AdvZoneLoc::MapCheckBoxText(texts[i], members[i].zone, profile);
  ZoneResult groupResult = PlacedResult(page, groupPrepared);
  AdvZoneLoc::JoinGroupTexts(texts, confidences, groupResult.text, groupResult.confidence);
  auto saveMember = [&](size_t i) {
    ZoneResult memberResult = PlacedResult(page, members[i].prepared);
    memberResult.text = texts[i];
    memberResult.confidence = confidences[i];
    SaveZone(members[i].zone, members[i].image, match, page, members[i].prepared, memberResult);
  };
  if (!singleZone_) {
    SaveZone(zone, groupImage.object, match, page, groupPrepared, groupResult);
    for (size_t i = 0; i < members.size(); ++i) saveMember(i);
  } else if (zone == group) {
    SaveZone(zone, groupImage.object, match, page, groupPrepared, groupResult);
  } else {
    for (size_t i = 0; i < members.size(); ++i)
      if (members[i].zone->GetId() == zone->GetId()) saveMember(i);
  }
}

}  // namespace Tarn
