// The locate run: a two-page form located end to end with RecoStar (the
// scripted engine), OMR, FR and test profiles, a group zone and a text
// anchor; the PDF text road; the check-box texts; the single-zone test; and
// bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "AdvZoneLocTestSupport.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/RecogProfiles.h"
#include "tarn/XDocAnchorZone.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/ZoneRecogProfileOMR.h"
#include "tarn/ZoneRecogProfileRecoStar.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/RecoStarScript.h"
#include "tarn/testing/TempFolder.h"
#include "tarn/testing/TestPlugins.h"

using namespace Tarn;
using advzoneloc_test::LocatorRef;
using advzoneloc_test::Zone;
using tarn::testing::FillRect;
using tarn::testing::ImageRef;

namespace {

constexpr float kDpi = 200;
int32_t Px(double mm) { return MillimetresToPixels(mm, kDpi); }

template <typename T>
struct Held {
  T* object;
  ~Held() {
    if (object) object->Release();
  }
  T* operator->() const { return object; }
};

int32_t AddProfile(Project* project, RecogProfile* profile, const std::wstring& name) {
  profile->SetId(project->GetRecogProfiles()->GetNextId(true));
  profile->SetName(name);
  project->GetRecogProfiles()->AppendItem(profile);
  profile->Release();
  return profile->GetId();
}

int32_t Subfield(AdvZoneLoc* locator, const std::wstring& name) {
  AdvZoneLocSubfield* subfield = AdvZoneLocSubfield::Create();
  subfield->SetId(locator->GetSubfields()->GetNextId(true));
  subfield->SetName(name);
  locator->GetSubfields()->AppendItem(subfield);
  subfield->Release();
  return subfield->GetId();
}

void Map(AdvZoneLoc* locator, int32_t zoneId, int32_t subfieldId) {
  AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
  mapping->SetZoneId(zoneId);
  mapping->SetSubfieldId(subfieldId);
  locator->GetMappings()->AppendItem(mapping);
  mapping->Release();
}

// The document's result field for the locator, as the host adds it.
void AddResultField(XDocument* document, const std::wstring& name) {
  XDocField* field = XDocField::Create();
  field->SetName(name);
  document->AddLocator(field);
  field->Release();
}

// The form: page 0 with three check boxes at 150/160/170 mm, 250 mm and an
// amount printed at (30, 40) mm; page 1 with a 5 x 2.5 mm block at (40, 60)
// mm. The filled copy marks boxes 1 and 3 and moves both pages by
// (+2, -1.5) mm (16 and -12 pixels at 200 dpi).
struct TwoPageForm {
  ImageRef ref0, ref1, doc0, doc1;
  TwoPageForm() {
    advzoneloc_test::MakeFormPage(ref0.get(), 210, 297, kDpi);
    advzoneloc_test::MakeFormPage(ref1.get(), 210, 297, kDpi);
    ref0->EraseRect(Px(140), Px(240), Px(50), Px(25));
    for (int i = 0; i < 3; ++i) {
      const int32_t l = Px(150 + 10 * i), t = Px(250), s = Px(6);
      FillRect(ref0.get(), l, t, s, 3, 1);
      FillRect(ref0.get(), l, t + s - 3, s, 3, 1);
      FillRect(ref0.get(), l, t, 3, s, 1);
      FillRect(ref0.get(), l + s - 3, t, 3, s, 1);
    }
    ref1->EraseRect(Px(30), Px(50), Px(30), Px(25));
    FillRect(ref1.get(), Px(40), Px(60), 40, 20, 1);
    ImageRef marked;
    marked->operator=(*ref0.get());
    for (int i : {0, 2}) FillRect(marked.get(), Px(151 + 10 * i), Px(251), Px(4), Px(4), 1);
    advzoneloc_test::TransformPage(marked.get(), doc0.get(), advzoneloc_test::PageTransform{2, -1.5, 0, 0});
    advzoneloc_test::TransformPage(ref1.get(), doc1.get(), advzoneloc_test::PageTransform{2, -1.5, 0, 0});
  }
};

struct LocateFixture {
  advzoneloc_test::Registrations registrations;
  tarn::testing::TempFolder temp;
  std::wstring folder = advzoneloc_test::SystemPath(temp.path().string());
  TwoPageForm form;
  Held<Project> project{advzoneloc_test::MakeProjectWithReference(folder, {form.ref0.get(), form.ref1.get()})};
  Held<XDocument> document{advzoneloc_test::MakeDocument({form.doc0.get(), form.doc1.get()})};
  LocatorRef locator;
  std::unique_ptr<LocatorDef> def{LocatorDef::Create(L"Form")};
  LocateFixture() {
    locator->SetProject(project.object);
    locator->SetRegModes(1);
    locator->SetRegLocalImage(false);
    AddResultField(document.object, L"Form");
  }
  XDocFieldAlternative* Result() {
    XDocField* field = document->GetLocatorByName(L"Form");
    EXPECT_EQ(field->GetAlternativeCount(), 1u);
    return field->GetAlternativeCount() == 1 ? field->GetAlternative(0) : nullptr;
  }
};

// The RecoStar script: "123.45" whose "123" lies at (x, y) of the image it
// reads, 10 x 14 pixels a character.
tarn::testing::RecoStarScript AmountScript(int32_t x, int32_t y) {
  tarn::testing::RecoStarScript script;
  script.Line().Word();
  const char16_t text[] = u"123.45";
  for (int i = 0; i < 6; ++i) script.Rect(text[i], x + 10 * i, y, 10, 14, 230);
  script.Line();
  return script;
}

TEST(Locate, TwoPageFormEndToEnd) {
  LocateFixture f;
  tarn::testing::RecordRecoStarJobs(f.temp.path() / "jobs.txt");
  // The keyword lies where the shifted copy has it: the anchor's rectangle
  // on the reference is (40, 30) px in its search area; the engine reports
  // it 16 px right and 12 px up of that.
  AmountScript(40 + 16, 30 - 12).Install(f.temp.path() / "script.txt");
  ZoneRecogProfileRecoStar* recostar = ZoneRecogProfileRecoStar::Create(0);
  recostar->SetIPP(L"");
  const int32_t recostarId = AddProfile(f.project.object, recostar, L"RecoStar");
  const int32_t omrId = advzoneloc_test::AddOmrProfile(f.project.object, L"Boxes", 100);
  const int32_t frId = advzoneloc_test::AddFrProfile(f.project.object, L"FR", false);
  const int32_t testId = AddProfile(f.project.object, Tarn::testing::TestZoneProfile::Create(0), L"Count");
  AdvZoneLoc* locator = f.locator.locator;

  AdvZoneLocZone* amount = Zone(locator, L"Amount", recostarId, 0, 30, 40, 40, 8);
  AdvZoneLocZone* name = Zone(locator, L"Name", frId, 0, 30, 60, 60, 8);
  AdvZoneLocZone* count = Zone(locator, L"Count", testId, 1, 38, 58, 9, 6.5);
  AdvZoneLocZone* group = Zone(locator, L"Boxes", omrId, 0, 148, 248, 30, 10);
  group->SetGroupId(group->GetId());
  AdvZoneLocZone* boxes[3];
  const wchar_t* checked[] = {L"A", L"B", L"C"};
  for (int i = 0; i < 3; ++i) {
    boxes[i] = Zone(locator, L"Box" + std::to_wstring(i + 1), omrId, 0, 151 + 10 * i, 251, 4, 4);
    boxes[i]->SetGroupId(group->GetId());
    boxes[i]->SetOverrideResultStrings(true);
    boxes[i]->SetResultStringChecked(checked[i]);
    boxes[i]->SetResultStringUnchecked(L"");
  }
  const int32_t notes = Subfield(locator, L"Notes");  // mapped to nothing
  const int32_t sAmount = Subfield(locator, L"Amount");
  const int32_t sBoxes = Subfield(locator, L"Boxes");
  const int32_t sBox2 = Subfield(locator, L"Box2");
  const int32_t sName = Subfield(locator, L"Name");
  const int32_t sCount = Subfield(locator, L"Count");
  Map(locator, count->GetId(), sCount);
  Map(locator, amount->GetId(), sAmount);
  Map(locator, group->GetId(), sBoxes);
  Map(locator, boxes[1]->GetId(), sBox2);
  Map(locator, name->GetId(), sName);

  // The text anchor of the amount: a 30 x 20 mm search area at (25, 35) mm.
  AdvZoneLocAnchorZone* anchor = AdvZoneLocAnchorZone::Create();
  anchor->SetId(0);
  anchor->SetName(L"AmountLabel");
  anchor->SetPage(0);
  anchor->SetAnchorType(AZLAT_Text);
  anchor->SetKeyword(L"123");
  anchor->SetRecogProfileId(recostarId);
  anchor->SetLeft(25 * 1.0);
  anchor->SetTop(35 * 1.0);
  anchor->SetWidth(30);
  anchor->SetHeight(20);
  anchor->SetAnchorLeft(40 * 25.4 / kDpi);
  anchor->SetAnchorTop(30 * 25.4 / kDpi);
  anchor->SetAnchorWidth(30 * 25.4 / kDpi);
  anchor->SetAnchorHeight(14 * 25.4 / kDpi);
  anchor->SetThreshold(0.5);
  anchor->SetReferencePointType(AZLRP_None);
  anchor->UpdateRefs(0, 0);
  anchor->ResetInvalid();
  locator->GetAnchorZones()->AppendItem(anchor);
  anchor->Release();
  AdvZoneLocAnchorMapping* anchorMapping = AdvZoneLocAnchorMapping::Create();
  anchorMapping->SetZoneId(amount->GetId());
  anchorMapping->SetAnchorZoneId(0);
  locator->GetAnchorMappings()->AppendItem(anchorMapping);
  anchorMapping->Release();

  locator->Locate(f.document.object, f.def.get());

  XDocFieldAlternative* result = f.Result();
  ASSERT_NE(result, nullptr);
  // Filled sub-fields by ascending id, then the unmapped one, then one
  // registration confidence per page slot.
  const wchar_t* order[] = {L"Amount", L"Boxes", L"Box2", L"Name", L"Count", L"Notes",
                            L"__RegistrationConfidence_0", L"__RegistrationConfidence_1",
                            L"__RegistrationConfidence_2"};
  ASSERT_EQ(result->GetSubFieldCount(), 9u);
  for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(result->GetSubField(i)->GetName(), order[i]) << i;
  (void)notes;
  (void)sAmount;
  (void)sBoxes;

  XDocSubField* amountField = result->GetSubField(0);
  EXPECT_EQ(amountField->GetText(), L"123.45");
  EXPECT_GT(amountField->GetConfidence(), 0.8);
  // Placed by the anchor: 16 px right and 12 px up of the defined place.
  EXPECT_EQ(amountField->GetLeft(), Px(30) + 16);
  EXPECT_EQ(amountField->GetTop(), Px(40) - 12);
  EXPECT_EQ(amountField->GetPageNr(), 0);
  ASSERT_EQ(amountField->GetChars()->GetCount(), 6u);
  // The characters leave the 5-pixel frame the zone was read in.
  EXPECT_EQ(amountField->GetChars()->GetItem(0)->GetLeft(), 56 - 5);

  XDocSubField* boxesField = result->GetSubField(1);
  EXPECT_EQ(boxesField->GetText(), L"A||C");
  EXPECT_DOUBLE_EQ(boxesField->GetConfidence(), 1.0);
  EXPECT_EQ(result->GetSubField(2)->GetText(), L"");  // Box2: unmarked, empty override
  EXPECT_DOUBLE_EQ(result->GetSubField(2)->GetConfidence(), 1.0);
  // The FR engine offers no recognizer: an empty text with confidence 0.
  EXPECT_EQ(result->GetSubField(3)->GetText(), L"");
  EXPECT_EQ(result->GetSubField(3)->GetConfidence(), 0.0);
  // Page 1: the test recognizer counts the 40 x 20 block's pixels.
  XDocSubField* countField = result->GetSubField(4);
  EXPECT_EQ(countField->GetText(), L"800");
  EXPECT_EQ(countField->GetPageNr(), 1);
  EXPECT_NEAR(countField->GetLeft(), Px(38) + 16, 1);
  EXPECT_NEAR(countField->GetTop(), Px(58) - 12, 1);
  XDocSubField* notesField = result->GetSubField(5);
  EXPECT_TRUE(notesField->GetText().empty());
  for (unsigned i = 6; i < 8; ++i) {
    EXPECT_NE(result->GetSubField(i)->GetText().find(L"(Layout)"), std::wstring::npos);
    EXPECT_EQ(result->GetSubField(i)->GetConfidence(), 1.0);
  }
  EXPECT_EQ(result->GetSubField(8)->GetText(), L"100.00% (None)");
  EXPECT_EQ(result->GetSubField(8)->GetPageNr(), 1);

  // The anchor is recorded on page 0 of the locator's representation.
  XDocRepresentation* representation = f.document->GetRepresentationByName(L"AdvZoneLoc");
  ASSERT_NE(representation, nullptr);
  ASSERT_EQ(representation->GetPage(0)->GetAnchorZoneCount(), 1u);
  XDocAnchorZone* recorded = representation->GetPage(0)->GetAnchorZone(0);
  EXPECT_EQ(recorded->GetAnchorType(), 50);
  EXPECT_FALSE(recorded->GetFailed());
  EXPECT_EQ(recorded->GetAnchorXShift(), 16);
  EXPECT_EQ(recorded->GetAnchorYShift(), -12);
  EXPECT_NE(locator->GetTextFinder(0), nullptr);

  // A second run replaces the result and keeps one anchor entry.
  locator->Locate(f.document.object, f.def.get());
  EXPECT_EQ(f.document->GetLocatorByName(L"Form")->GetAlternativeCount(), 1u);
  EXPECT_EQ(representation->GetPage(0)->GetAnchorZoneCount(), 1u);

  // The single-zone test of a group member reads the group and answers the
  // member; the document's field stays as it is.
  std::wstring text = L"old";
  double confidence = -1;
  locator->TestSingleZone(f.document.object, nullptr, boxes[2], text, confidence, nullptr, 0);
  EXPECT_EQ(text, L"C");
  EXPECT_EQ(confidence, 1.0);
  locator->TestSingleZone(f.document.object, nullptr, group, text, confidence, nullptr, 0);
  EXPECT_EQ(text, L"A||C");
  EXPECT_EQ(f.document->GetLocatorByName(L"Form")->GetAlternative(0)->GetSubFieldCount(), 9u);

  // The anchor not found (a keyword the engine does not report): the amount
  // is invalidated, and its single-zone test answers "" and 0.0.
  locator->GetAnchorZones()->GetItem(0)->SetKeyword(L"999");
  locator->Locate(f.document.object, f.def.get());
  XDocSubField* invalid = f.Result()->GetSubField(0);
  EXPECT_EQ(invalid->GetName(), L"Amount");
  EXPECT_EQ(invalid->GetText(), L"");
  EXPECT_EQ(invalid->GetStringTag(), L"Registration with manual anchors failed.");
  locator->TestSingleZone(f.document.object, nullptr, amount, text, confidence, nullptr, 0);
  EXPECT_EQ(text, L"");
  EXPECT_EQ(confidence, 0.0);
}

TEST(Locate, AGroupWhoseRecognitionFailsEndsTheRun) {
  LocateFixture f;
  const int32_t frId = advzoneloc_test::AddFrProfile(f.project.object, L"FR", false);
  AdvZoneLocZone* group = Zone(f.locator.locator, L"Group", frId, 0, 100, 100, 40, 10);
  group->SetGroupId(group->GetId());
  AdvZoneLocZone* member = Zone(f.locator.locator, L"Member", frId, 0, 102, 102, 10, 5);
  member->SetGroupId(group->GetId());
  Map(f.locator.locator, group->GetId(), Subfield(f.locator.locator, L"Group"));
  try {
    f.locator->Locate(f.document.object, f.def.get());
    FAIL() << "no exception";
  } catch (const LocatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 17);
    EXPECT_NE(e.GetMessageText().find(L"Advanced Zone Locator"), std::wstring::npos);
    EXPECT_NE(e.GetMessageText().find(L"Recognize"), std::wstring::npos);
  }
  EXPECT_EQ(f.document->GetLocatorByName(L"Form")->GetAlternativeCount(), 0u);
}

TEST(Locate, BadIdsLeaveTheFieldCleared) {
  LocateFixture f;
  const int32_t testId = AddProfile(f.project.object, Tarn::testing::TestZoneProfile::Create(0), L"Count");
  AdvZoneLocZone* zone = Zone(f.locator.locator, L"Z", testId, 0, 10, 10, 10, 10);
  Map(f.locator.locator, zone->GetId(), Subfield(f.locator.locator, L"S"));
  f.locator->Locate(f.document.object, f.def.get());  // fills the field
  ASSERT_EQ(f.document->GetLocatorByName(L"Form")->GetAlternativeCount(), 1u);
  // A mapping whose zone id names nothing.
  Map(f.locator.locator, 77, 0);
  try {
    f.locator->Locate(f.document.object, f.def.get());
    FAIL() << "no exception";
  } catch (const CollectionException& e) {
    EXPECT_EQ(e.GetErrorId(), 1002);
  }
  EXPECT_EQ(f.document->GetLocatorByName(L"Form")->GetAlternativeCount(), 0u);
  // A parent id that names nothing.
  f.locator->GetMappings()->RemoveItem(1);
  zone->SetParentId(55);
  EXPECT_THROW(f.locator->Locate(f.document.object, f.def.get()), LocatorException);
  // A document without the locator's field.
  zone->SetParentId(-1);
  std::unique_ptr<LocatorDef> other{LocatorDef::Create(L"Elsewhere")};
  try {
    f.locator->Locate(f.document.object, other.get());
    FAIL() << "no exception";
  } catch (const LocatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 1);
    EXPECT_NE(e.GetMessageText().find(L"Elsewhere"), std::wstring::npos);
  }
}

// The PDF text road ----------------------------------------------------------------------

XDocWord* AddWord(XDocPage* page, const std::wstring& text, int32_t left, int32_t top, int32_t width,
                  int32_t line) {
  XDocWord* word = XDocWord::Create();
  word->SetText(text);
  word->SetLeft(left);
  word->SetTop(top);
  word->SetWidth(width);
  word->SetHeight(20);
  word->SetTextLineIndex(line);
  page->AddNewWord(word);
  word->Release();
  return word;
}

struct PdfDocument {
  ImageRef page;
  Held<XDocument> document{nullptr};
  XDocPage* words = nullptr;
  PdfDocument() {
    tarn::testing::MakeBlankPage(page.get(), tarn::testing::PageKind::kBitonal, 800, 600, kDpi, kDpi);
    document.object = advzoneloc_test::MakeDocument({page.get()});
    Held<XDocRepresentation> pdf{XDocRepresentation::Create()};
    pdf->SetName(L"PDFTEXT");
    pdf->SetWordSeparationCharacters(L"/-");
    document->AddRepresentation(pdf.object);
    words = pdf->GetPage(0);
  }
};

TEST(PdfText, SeparatorsJoinWithNarrowGapsAndLinesBreak) {
  const struct {
    int32_t gap;
    const wchar_t* text;
  } cases[] = {{2, L"12/05\r\nTotal"}, {10, L"12 / 05\r\nTotal"}};
  for (const auto& c : cases) {
    PdfDocument pdf;
    // Digits 10 px wide: a gap below 10 / 3 joins.
    AddWord(pdf.words, L"12", 100, 100, 20, 0);
    AddWord(pdf.words, L"/", 120 + c.gap, 100, 6, 0);
    AddWord(pdf.words, L"05", 126 + 2 * c.gap, 100, 20, 0);
    AddWord(pdf.words, L"Total", 100, 130, 50, 1);
    AddWord(pdf.words, L"outside", 400, 100, 50, 0);
    LocatorRef locator;
    Held<XDocChars> chars{XDocChars::Create()};
    std::wstring text;
    double confidence = -1;
    ASSERT_TRUE(locator->GetTextFromPDFRepresentation(pdf.document.object, 0, {90, 90, 200, 80}, text, confidence,
                                                      chars.object));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(confidence, 1.0);
    ASSERT_EQ(chars->GetCount(), 1u);
    // The one character, relative to the zone.
    EXPECT_EQ(chars->GetItem(0)->GetLeft(), 10);
    EXPECT_EQ(chars->GetItem(0)->GetTop(), 10);
    EXPECT_EQ(chars->GetItem(0)->GetWidth(), 126 + 2 * c.gap + 20 - 100);
    EXPECT_EQ(chars->GetItem(0)->GetHeight(), 50);
  }
}

TEST(PdfText, NoWordInTheZoneOrNoRepresentation) {
  PdfDocument pdf;
  AddWord(pdf.words, L"far", 500, 500, 30, 0);
  AddWord(pdf.words, L"across", 80, 100, 60, 0);  // reaches beyond the zone's left edge
  LocatorRef locator;
  std::wstring text = L"kept";
  double confidence = 0.5;
  EXPECT_FALSE(
      locator->GetTextFromPDFRepresentation(pdf.document.object, 0, {90, 90, 200, 80}, text, confidence, nullptr));
  EXPECT_EQ(text, L"kept");
  ImageRef page;
  tarn::testing::MakeBlankPage(page.get(), tarn::testing::PageKind::kBitonal, 100, 100, kDpi, kDpi);
  Held<XDocument> plain{advzoneloc_test::MakeDocument({page.get()})};
  EXPECT_FALSE(locator->GetTextFromPDFRepresentation(plain.object, 0, {0, 0, 100, 100}, text, confidence, nullptr));
}

// Blank-out regions drop the words they cover by more than 0.2 of both
// sizes; a zone whose words are all dropped reads empty with confidence 0.
TEST(PdfText, BlankOutDropsCoveredWords) {
  PdfDocument pdf;
  AddWord(pdf.words, L"keep", 300, 300, 50, 0);
  AddWord(pdf.words, L"drop", 400, 300, 50, 0);
  AddWord(pdf.words, L"edge", 300, 340, 50, 1);
  LocatorRef locator;
  AdvZoneLocZone* zone = Zone(locator.locator, L"Pdf", -2, 0, 0, 0, 0, 0);
  const double mm = 25.4 / kDpi;
  zone->SetLeft(280 * mm);
  zone->SetTop(280 * mm);
  zone->SetWidth(200 * mm);
  zone->SetHeight(100 * mm);
  zone->SetUsePDFTextIfAvailable(true);
  auto addBlankout = [&](int32_t l, int32_t t, int32_t w, int32_t h) {
    AdvZoneLocBlankoutRegion* region = AdvZoneLocBlankoutRegion::Create();
    region->SetLeft(l * mm);
    region->SetTop(t * mm);
    region->SetWidth(w * mm);
    region->SetHeight(h * mm);
    zone->GetBlankoutRegions()->AppendItem(region);
    region->Release();
  };
  addBlankout(115, 15, 40, 30);  // covers "drop" 0.8 x 0.75
  addBlankout(15, 55, 9, 30);    // covers "edge" 0.18 wide only: kept
  Held<Image> zoneImage{Image::Create()};
  advzoneloc_test::PrepareOnPage(locator.locator, zone, pdf.page.get(), zoneImage.object, 0, nullptr, nullptr,
                                 pdf.document.object);
  std::wstring text;
  double confidence = -1;
  ASSERT_TRUE(
      locator->GetTextFromPDFRepresentation(pdf.document.object, 0, {280, 280, 200, 100}, text, confidence, nullptr));
  EXPECT_EQ(text, L"keep\r\nedge");
  addBlankout(0, 0, 200, 100);
  advzoneloc_test::PrepareOnPage(locator.locator, zone, pdf.page.get(), zoneImage.object, 0, nullptr, nullptr,
                                 pdf.document.object);
  confidence = -1;
  ASSERT_TRUE(
      locator->GetTextFromPDFRepresentation(pdf.document.object, 0, {280, 280, 200, 100}, text, confidence, nullptr));
  EXPECT_EQ(text, L"");
  EXPECT_EQ(confidence, 0.0);
}

// An OCR zone set to use the PDF text reads it when a word lies inside,
// and is recognised otherwise.
TEST(PdfText, ZoneFallsBackToOcr) {
  advzoneloc_test::Registrations registrations;
  tarn::testing::TempFolder temp;
  const std::wstring folder = advzoneloc_test::SystemPath(temp.path().string());
  PdfDocument pdf;
  FillRect(pdf.page.get(), 120, 110, 10, 10, 1);
  Held<Project> project{advzoneloc_test::MakeProjectWithReference(folder, {pdf.page.get()})};
  const int32_t testId = AddProfile(project.object, Tarn::testing::TestZoneProfile::Create(0), L"Count");
  for (bool withWord : {true, false}) {
    PdfDocument doc;
    FillRect(doc.page.get(), 120, 110, 10, 10, 1);
    if (withWord) AddWord(doc.words, L"Hello", 110, 105, 40, 0);
    AddResultField(doc.document.object, L"Form");
    LocatorRef locator;
    locator->SetProject(project.object);
    locator->SetRegModes(0);
    AdvZoneLocZone* zone = Zone(locator.locator, L"Pdf", testId, 0, 100 * 25.4 / kDpi, 100 * 25.4 / kDpi,
                                80 * 25.4 / kDpi, 40 * 25.4 / kDpi);
    zone->SetUsePDFTextIfAvailable(true);
    Map(locator.locator, zone->GetId(), Subfield(locator.locator, L"Text"));
    std::unique_ptr<LocatorDef> def{LocatorDef::Create(L"Form")};
    locator->Locate(doc.document.object, def.get());
    XDocSubField* field = doc.document->GetLocatorByName(L"Form")->GetAlternative(0)->GetSubField(0);
    EXPECT_EQ(field->GetText(), withWord ? L"Hello" : L"100");
    ASSERT_EQ(field->GetChars()->GetCount(), 1u);
    // The PDF character relative to the zone; the recognised one (the test
    // recognizer's covers the whole 5-pixel frame) moved out of the frame.
    EXPECT_EQ(field->GetChars()->GetItem(0)->GetLeft(), withWord ? 10 : -5);
  }
}

TEST(CheckBoxes, Texts) {
  Held<ZoneRecogProfileOMR> omr{ZoneRecogProfileOMR::Create(-1)};
  omr->GetResultStringForMarkedOMR() = L"yes";
  omr->GetResultStringForUnmarkedOMR() = L"no";
  omr->GetResultStringForUnsureOMR() = L"maybe";
  LocatorRef locator;
  AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator.locator, L"Box", 0);
  const struct {
    bool override;
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {{false, L"1", L"yes"}, {false, L"0", L"no"}, {false, L"~", L"maybe"}, {true, L"1", L"X"},
               {true, L"0", L"O"},    {true, L"~", L""},      {false, L"7", L"7"},    {true, L"", L""}};
  zone->SetResultStringChecked(L"X");
  zone->SetResultStringUnchecked(L"O");
  zone->SetResultStringUnsure(L"");
  for (const auto& c : cases) {
    zone->SetOverrideResultStrings(c.override);
    EXPECT_EQ(AdvZoneLoc::MapCheckBoxText(c.in, zone, omr.object), c.out) << c.in << c.override;
  }
}

}  // namespace
