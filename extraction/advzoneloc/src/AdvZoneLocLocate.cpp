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
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/RecogProfile.h"
#include "tarn/RecogProfiles.h"
#include "tarn/ZoneRecognizing.h"
#include "tarn/ZoneRecogProfileOMR.h"
#include "tarn/LocatorDef.h"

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
  // 1. The run's maps; the sub-fields they hold are given back however the
  // run ends.
  SubFieldMap subFields;
  ResultCountMap resultCounts;
  struct GiveSubFields {
    SubFieldMap& map;
    ~GiveSubFields() { ReleaseSubFields(map); }
  } giveSubFields{subFields};
  ClearImageCaches();

  // 2. The result field, cleared.
  XDocField* field = nullptr;
  if (locatorDef != nullptr) {
    if (!document->LocatorExists(locatorDef->GetName()))
      throw LocatorException(kLocatorGroupError, L"The document has no result field for the locator \"" +
                                                     locatorDef->GetName() + L"\".");
    field = document->GetLocatorByName(locatorDef->GetName());
    InitXDocLocField(field);
  }

  // 3. The reference sample.
  Held<XDocument> reference(GetXDocRef());
  if (reference.object == nullptr)
    throw LocatorException(kLocatorNoReference, AdvZoneLocString(AdvZoneLocText::kNoReference));

  // 4. Manual anchors.
  LocateManualAnchors(reference.object, document, testZone != nullptr ? testZone->GetId() : -1);

  // 5.-6. Page counts and the largest local shifts.
  CDocument* imageDocument = document->GetCDocument();
  const int32_t referencePageCount =
      reference.object->GetCDocument() != nullptr ? int32_t(reference.object->GetCDocument()->GetPageCount()) : 0;
  const int32_t documentPageCount = imageDocument != nullptr ? int32_t(imageDocument->GetPageCount()) : 0;
  int32_t maxShiftX = 0, maxShiftY = 0;
  if (Image* first = PageImage(imageDocument, 0)) {
    maxShiftX = MillimetresToPixels(m_settings.localImageMaxDistHor, first->GetXResolution());
    maxShiftY = MillimetresToPixels(m_settings.localImageMaxDistVer, first->GetYResolution());
  }

  // 7.-8. The per-page tables (given back however the run ends), the
  // representation and the alternative.
  struct Tables {
    AdvZoneLoc* self;
    ~Tables() { self->BRARRelease(); }
  } tables{this};
  BRARInit(documentPageCount);
  Held<XDocRepresentation> representation(GetRepresentation(document));
  Held<XDocFieldAlternative> alternative(XDocFieldAlternative::Create());
  LocalRegMap localRegInfo;

  // 9. Single-zone road.
  if (testZone != nullptr) {
    LocateZone(testZone, reference.object, document, referencePageCount, documentPageCount, imageDocument,
               representation.object, subFields, resultCounts, true, diagnosticText, nullptr, -1, -1, options);
    if ((options & kTestRun) == 0) {
      std::wstring resultText;
      double resultConfidence = 0.0;
      if (!ExistsFailedAnchors(testZone->GetId()) && !subFields.empty() && subFields.begin()->second != nullptr) {
        resultText = subFields.begin()->second->GetText();
        resultConfidence = subFields.begin()->second->GetConfidence();
      }
      if (text != nullptr) *text = resultText;
      if (confidence != nullptr) *confidence = resultConfidence;
    }
    return;
  }

  // 10. Full road: the mapped zones, then the group zones nothing maps.
  std::map<int32_t, bool> done;
  for (unsigned i = 0; i < m_mappings->GetCount(); ++i) {
    const int32_t zoneId = m_mappings->GetItem(int32_t(i))->GetZoneId();
    if (done.count(zoneId) != 0) continue;
    AdvZoneLocZone* zone = m_zones->GetItemById(zoneId);
    if (zone->GetGroupId() == -1 || zone->GetGroupId() == zone->GetId())
      LocateZone(zone, reference.object, document, referencePageCount, documentPageCount, imageDocument,
                 representation.object, subFields, resultCounts, false, nullptr, &localRegInfo, maxShiftX, maxShiftY,
                 options);
    done[zoneId] = true;
  }
  for (unsigned i = 0; i < m_zones->GetCount(); ++i) {
    AdvZoneLocZone* zone = m_zones->GetItem(int32_t(i));
    if (zone->GetGroupId() != zone->GetId() || done.count(zone->GetId()) != 0) continue;
    LocateZone(zone, reference.object, document, referencePageCount, documentPageCount, imageDocument,
               representation.object, subFields, resultCounts, false, nullptr, &localRegInfo, maxShiftX, maxShiftY,
               options);
    done[zone->GetId()] = true;
  }
  if ((options & kTestRun) != 0) return;

  if (!m_failedAnchors.empty()) InvalidateFailedManualAnchors(subFields, localRegInfo);
  if (m_settings.localImage) CheckLocalRegistration(subFields, localRegInfo, documentPageCount, maxShiftX, maxShiftY);
  for (auto& entry : subFields) alternative.object->AddSubField(entry.second);
  ReleaseSubFields(subFields);
  std::vector<int32_t> unmapped;
  GetUnmappedSubfields(unmapped);
  for (int32_t id : unmapped) {
    Held<XDocSubField> empty(XDocSubField::Create());
    empty.object->SetName(m_subfields->GetItemById(id)->GetName());
    alternative.object->AddSubField(empty.object);
  }
  AppendRegistrationConfidence(alternative.object, documentPageCount);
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

bool AdvZoneLoc::GetTextFromPDFRepresentation(XDocument* document, int32_t page, int32_t left, int32_t top,
                                              int32_t width, int32_t height, std::wstring& text, double& confidence,
                                              XDocChars* characters) {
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
    XDocChar* c = XDocChar::Create();
    c->SetText(text);
    c->SetLeft(int32_t(l - zoneLeft));
    c->SetTop(int32_t(t - zoneTop));
    c->SetWidth(int32_t(r - l + 1));
    c->SetHeight(int32_t(b - t + 1));
    c->SetConf(1.0);
    characters->AppendItem(c);
    c->Release();
  }
  return true;
}

void AdvZoneLoc::LocateZone(AdvZoneLocZone* zone, XDocument* reference, XDocument* document,
                            int32_t referencePageCount, int32_t documentPageCount, CDocument* imageDocument,
                            XDocRepresentation* representation, SubFieldMap& subFields, ResultCountMap& resultCounts,
                            bool test, std::wstring* diagnosticText, LocalRegMap* localRegInfo, int32_t maxShiftX,
                            int32_t maxShiftY, TestOptions options) {
  // 1. Group and parent zone.
  auto other = [&](int32_t id) -> AdvZoneLocZone* {
    if (id == -1 || id == zone->GetId()) return zone;
    if (!m_zones->ItemExistsById(id))
      throw LocatorException(kLocatorGroupError, L"The zone \"" + zone->GetName() + L"\" names a group or parent zone " +
                                                     std::to_wstring(id) + L" that the definition does not hold.");
    return m_zones->GetItemById(id);
  };
  AdvZoneLocZone* group = other(zone->GetGroupId());
  AdvZoneLocZone* parent = other(zone->GetParentId());
  if (zone->GetParentId() != -1 && zone->GetGroupId() != -1)
    throw LocatorException(kLocatorGroupError,
                           L"The zone \"" + zone->GetName() + L"\" is both a group member and a child zone.");

  // 2.-3. Stored placement and page.
  XDocZone* stored = StoredPlacement(document, zone->GetName());
  const int32_t page = stored != nullptr ? stored->GetPageNr() : parent->GetPageNr();
  int32_t referencePage = page, documentPage = page, slot = page;
  if (page == -1) {
    referencePage = referencePageCount - 1;
    documentPage = documentPageCount - 1;
    slot = documentPageCount;
  }

  // 4. A page the document does not have, or one without image: empty.
  Image* pageImage = nullptr;
  if (documentPage >= 0 && documentPage < documentPageCount) pageImage = PageImage(imageDocument, documentPage);
  if (pageImage == nullptr) {
    if ((options & kTestRun) == 0) SaveEmptyResultToMappedSubfields(zone, subFields, resultCounts, test);
    return;
  }

  // 5. The page's registration.
  FormDef* formDef = nullptr;
  AutoRegistration* registration = nullptr;
  bool formDefFound = false;
  if (parent->GetPerformBR()) {
    formDefFound = BRGet(reference, page, &formDef, &registration);
    if (!formDefFound) ARGet(reference, page, &registration);
    if (m_settings.modes == 0) formDefFound = false;
  } else {
    ARGet(reference, page, &registration);
  }

  // 6.-7. Profile and the recognition service (not needed by a test run).
  RecogProfile* profile = nullptr;
  if ((options & kTestRun) == 0) {
    if (GetProject() == nullptr || GetProject()->GetRecogProfiles() == nullptr)
      throw BaseException(ErrorId::kMissingObject);
    profile = GetProject()->GetRecogProfiles()->GetItemById(zone->GetRecogProfileId());
    if (m_zoneRecognizing == nullptr) m_zoneRecognizing = ZoneRecognizing::Create();
  }
  ZoneRecogProfile* zoneProfile = dynamic_cast<ZoneRecogProfile*>(profile);

  auto entryFor = [&](int32_t id) -> SLocalRegInfo* { return localRegInfo != nullptr ? &(*localRegInfo)[id] : nullptr; };

  if (zone->GetGroupId() == -1) {
    // 9. Single road.
    Held<Image> zoneImage(Image::Create());
    Held<XDocChars> characters(XDocChars::Create());
    MatchResult* match = nullptr;
    PreparedZone out;
    PrepareZone(parent, referencePage, documentPage, slot, formDefFound, document, pageImage, zoneImage.object,
                stored, formDef, registration, &match, out, entryFor(zone->GetId()), maxShiftX, maxShiftY, options);
    if ((options & kTestRun) != 0) return;
    if (out.placedWidth <= 0 || out.placedHeight <= 0) {
      SaveResultToMappedSubfields(zone, -1, 0, 0, 0, 0, L"", 0.0, nullptr, subFields, resultCounts, test);
      return;
    }
    const int32_t w = int32_t(zoneImage.object->GetImageWidth()), h = int32_t(zoneImage.object->GetImageHeight());
    std::wstring text;
    double confidence = 0.0;
    int32_t code = 0;
    bool padded = false;
    const bool ocr = profile != nullptr && profile->GetSubtype() == RECOG_SUBTYPE_OCR;
    if (ocr) {
      if (!(zone->GetUsePDFTextIfAvailable() &&
            GetTextFromPDFRepresentation(document, documentPage, out.definedLeft, out.definedTop, out.definedWidth,
                                         out.definedHeight, text, confidence, characters.object))) {
        Held<Image> framed(Image::Create());
        framed.object->CreateBinaryImage(uint32_t(w + 10), uint32_t(h + 10), zoneImage.object->GetXResolution(),
                                         zoneImage.object->GetYResolution());
        framed.object->CopyRectSafe(zoneImage.object, 0, 0, 5, 5, w, h, true);
        code = m_zoneRecognizing->Recognize(framed.object, zoneProfile, 0, 0, w + 10, h + 10, text, confidence,
                                            characters.object, false, nullptr);
        padded = true;
        AdjustConfidence(confidence, registration, match, stored);
      }
    } else {
      code = m_zoneRecognizing->Recognize(zoneImage.object, zoneProfile, 0, 0, w, h, text, confidence,
                                          characters.object, true, diagnosticText);
      AdjustConfidence(confidence, registration, match, stored);
      text = MapCheckBoxText(text, zone, profile);
    }
    if (code < 0) {
      text.clear();
      confidence = 0.0;
    }
    // The recognised characters leave the 5-pixel frame; the PDF text's
    // character is placed relative to the zone already.
    if (padded) {
      for (unsigned i = 0; i < characters.object->GetCount(); ++i) {
        XDocChar* c = characters.object->GetItem(int32_t(i));
        c->SetLeft(c->GetLeft() - 5);
        c->SetTop(c->GetTop() - 5);
      }
    }
    SaveXDocImage(zoneImage.object, match, representation, zone->GetName(), documentPage, out.definedLeft,
                  out.definedTop, out.definedWidth, out.definedHeight, out.placedLeft, out.placedTop, out.placedRight,
                  out.placedBottom, out.placedWidth, out.placedHeight);
    SaveResultToMappedSubfields(zone, documentPage, out.placedLeft, out.placedTop, out.placedWidth, out.placedHeight,
                                text, confidence, ocr ? characters.object : nullptr, subFields, resultCounts, test);
    return;
  }

  // 10. Group road: the members, then the group itself.
  struct Member {
    AdvZoneLocZone* zone;
    Image* image;
    PreparedZone out;
  };
  std::vector<Member> members;
  struct GiveMembers {
    std::vector<Member>& members;
    ~GiveMembers() {
      for (Member& m : members)
        if (m.image != nullptr) m.image->Release();
    }
  } giveMembers{members};
  for (unsigned i = 0; i < m_zones->GetCount(); ++i) {
    AdvZoneLocZone* member = m_zones->GetItem(int32_t(i));
    if (member->GetGroupId() != group->GetId() || member->GetId() == member->GetGroupId()) continue;
    Held<Image> image(Image::Create());
    MatchResult* memberMatch = nullptr;
    PreparedZone out;
    PrepareZone(member, referencePage, documentPage, slot, formDefFound, document, pageImage, image.object,
                StoredPlacement(document, member->GetName()), formDef, registration, &memberMatch, out,
                entryFor(member->GetId()), maxShiftX, maxShiftY, options);
    if ((options & kTestRun) != 0) continue;
    if (out.placedWidth <= 0 || out.placedHeight <= 0) {
      SaveResultToMappedSubfields(member, -1, 0, 0, 0, 0, L"", 0.0, nullptr, subFields, resultCounts, test);
      continue;
    }
    members.push_back({member, image.object, out});
    image.object = nullptr;
  }
  Held<Image> groupImage(Image::Create());
  MatchResult* match = nullptr;
  PreparedZone groupOut;
  PrepareZone(group, referencePage, documentPage, slot, formDefFound, document, pageImage, groupImage.object, stored,
              formDef, registration, &match, groupOut, entryFor(zone->GetId()), maxShiftX, maxShiftY, options);
  if ((options & kTestRun) != 0) return;
  if (groupOut.placedWidth <= 0 || groupOut.placedHeight <= 0) {
    SaveResultToMappedSubfields(zone, -1, 0, 0, 0, 0, L"", 0.0, nullptr, subFields, resultCounts, test);
    return;
  }
  std::vector<int32_t> lefts, tops, widths, heights;
  for (Member& m : members) {
    const int32_t x = m.out.placedLeft - groupOut.placedLeft, y = m.out.placedTop - groupOut.placedTop;
    const int32_t w = int32_t(m.image->GetImageWidth()), h = int32_t(m.image->GetImageHeight());
    // Clipped to the group image: a member may reach beyond it.
    groupImage.object->CopyRectSafe(m.image, 0, 0, x, y, w, h, true);
    lefts.push_back(x);
    tops.push_back(y);
    widths.push_back(w);
    heights.push_back(h);
  }
  std::vector<std::wstring> texts(members.size());
  std::vector<double> confidences(members.size(), 0.0);
  const int32_t code =
      m_zoneRecognizing->Recognize(groupImage.object, zoneProfile, int32_t(members.size()), lefts, tops, widths,
                                   heights, texts, confidences, true, diagnosticText);
  AdjustConfidence(confidences, registration, match, stored);
  if (code < 0) ThrowException(code);
  texts.resize(members.size());
  confidences.resize(members.size(), 0.0);
  for (size_t i = 0; i < members.size(); ++i) texts[i] = MapCheckBoxText(texts[i], members[i].zone, profile);
  std::wstring groupText;
  double groupConfidence = 0.0;
  JoinGroupTexts(texts, confidences, groupText, groupConfidence);
  auto saveGroup = [&] {
    SaveXDocImage(groupImage.object, match, representation, zone->GetName(), documentPage, groupOut.definedLeft,
                  groupOut.definedTop, groupOut.definedWidth, groupOut.definedHeight, groupOut.placedLeft,
                  groupOut.placedTop, groupOut.placedRight, groupOut.placedBottom, groupOut.placedWidth,
                  groupOut.placedHeight);
    SaveResultToMappedSubfields(zone, documentPage, groupOut.placedLeft, groupOut.placedTop, groupOut.placedWidth,
                                groupOut.placedHeight, groupText, groupConfidence, nullptr, subFields, resultCounts,
                                test);
  };
  auto saveMember = [&](size_t i) {
    const Member& m = members[i];
    SaveXDocImage(m.image, match, representation, m.zone->GetName(), documentPage, m.out.definedLeft,
                  m.out.definedTop, m.out.definedWidth, m.out.definedHeight, m.out.placedLeft, m.out.placedTop,
                  m.out.placedRight, m.out.placedBottom, m.out.placedWidth, m.out.placedHeight);
    SaveResultToMappedSubfields(m.zone, documentPage, m.out.placedLeft, m.out.placedTop, m.out.placedWidth,
                                m.out.placedHeight, texts[i], confidences[i], nullptr, subFields, resultCounts, test);
  };
  if (!test) {
    saveGroup();
    for (size_t i = 0; i < members.size(); ++i) saveMember(i);
  } else if (zone == group) {
    saveGroup();
  } else {
    for (size_t i = 0; i < members.size(); ++i)
      if (members[i].zone->GetId() == zone->GetId()) saveMember(i);
  }
}

}  // namespace Tarn
