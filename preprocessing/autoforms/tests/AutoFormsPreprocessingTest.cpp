// The "AutoFormsPrep" method through the shipped library: registration and
// creation through the host's platform and a form definition's XML, the
// slots, building infos from a field detection and zones from a form,
// editing, XML, copies and the refused page kinds.
#include "tarn/AutoFormsPreprocessing.h"

#include <gtest/gtest.h>

#include "tarn/AutoFormsPreprocessingFactory.h"
#include "tarn/BackgroundDeletion.h"
#include "tarn/Exceptions.h"
#include "tarn/FieldDetection.h"
#include "tarn/FormDef.h"
#include "tarn/FormZone.h"
#include "tarn/LinesDetection.h"
#include "tarn/PreprocessingMethodFactoryPlatform.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/XmlNode.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

using tarn::testing::FillRect;
using tarn::testing::ImageRef;
using tarn::testing::MakeBlankPage;
using tarn::testing::PageKind;

// Sums the pixel values, so on a bitonal page the result is the number of ink pixels. The
// rectangle is not clipped here, so callers keep it inside the image.
int64_t InkIn(const Image* image, int32_t left, int32_t top, int32_t width, int32_t height) {
  int64_t count = 0;
  for (int32_t y = top; y < top + height; ++y) {
    for (int32_t x = left; x < left + width; ++x) count += image->GetPixel(x, y);
  }
  return count;
}

// Compares the sizes first, so the loops read only coordinates that both images have. The
// resolution plays no part in the answer.
bool SamePixels(const Image* a, const Image* b) {
  if (a->GetImageWidth() != b->GetImageWidth() || a->GetImageHeight() != b->GetImageHeight()) return false;
  for (uint32_t y = 0; y < a->GetImageHeight(); ++y) {
    for (uint32_t x = 0; x < a->GetImageWidth(); ++x) {
      if (a->GetPixel(int32_t(x), int32_t(y)) != b->GetPixel(int32_t(x), int32_t(y))) return false;
    }
  }
  return true;
}

// A zone image: the rectangle of the page, cut out.
Image* Cut(const Image* page, int32_t left, int32_t top, int32_t width, int32_t height) {
  // The new image takes over the page's resolution and is always binary, so the page must be
  // bitonal too. The caller receives the reference, and the tests put it straight into an
  // ImageRef.
  Image* zone = Image::Create();
  zone->CreateBinaryImage(uint32_t(width), uint32_t(height), page->GetXResolution(), page->GetYResolution());
  zone->CopyRect(page, left, top, 0, 0, width, height);
  return zone;
}

// Releases the method at the end of the test.
struct Method {
  Method() : method(AutoFormsPreprocessing::Create()) {}
  ~Method() { method->Release(); }
  AutoFormsPreprocessing* operator->() const { return method; }
  AutoFormsPreprocessing* method;
};

// A 300 dpi page with two ruled lines, at rows 100 and 300.
void MakeForm(Image* page) {
  // The blank page must come first, as it sets the size and kind that the fills draw on. Each line
  // then covers columns 50 to 449 and three rows, 1200 ink pixels.
  MakeBlankPage(page, PageKind::kBitonal, 500, 400, 300, 300);
  FillRect(page, 50, 100, 400, 3, 1);
  FillRect(page, 50, 300, 400, 3, 1);
}

// A global info of each line of MakeForm.
void AddFormLines(AutoFormsPreprocessing* method) {
  // The line ends are inclusive: 50 + 400 - 1 = 449 and 100 + 3 - 1 = 102, with the thickness of 3
  // as the last number. They must match the rectangles filled in MakeForm, or the erasing tests
  // would miss the ink.
  LinesDetection* lines = LinesDetection::Create();
  lines->AddHorLine(sLineInfo{50, 100, 449, 102, 3});
  lines->AddHorLine(sLineInfo{50, 300, 449, 302, 3});
  FieldDetection detection;
  detection.AddLinesDetection(lines);
  method->InitializeFromFieldDetection(&detection);
  lines->Release();
}

TEST(AutoFormsPrep, RegistersAndComesFromAFormDefinition) {
  EXPECT_EQ(AutoFormsPreprocessingFactory::GetFactoryName(), L"AutoFormsPrep");
  RegisterAutoFormsPreprocessing();
  const PreprocessingMethodFactory* factory =
      PreprocessingMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"AutoFormsPrep");
  ASSERT_NE(factory, nullptr);
  PreprocessingMethod* created = factory->CreatePreprocessingMethod();
  EXPECT_EQ(created->GetDisplayName(), L"Automatic Forms Preprocessing");
  EXPECT_EQ(created->GetDescription(), L"Automatically removes lines from forms");
  // Asked only after a method was created, because the first method object fills the texts from
  // the string table.
  EXPECT_EQ(factory->GetDisplayName(), L"Automatic Forms Preprocessing");

  // Zones of the method travel in the form definition's file.
  auto* method = static_cast<AutoFormsPreprocessing*>(created);
  AddFormLines(method);
  // The method serves as its own source: the zone takes its infos from the global ones just added.
  // It covers rows 80 to 119 and so gets the line at row 100, not the one at row 300.
  method->BDZAdd(method, 0, 80, 500, 40);
  FormDef* form = FormDef::Create();
  form->GetPreprocessing().GetMethods().AddPrepMethod(method);
  tarn::testing::TempFolder folder;
  const std::wstring path = tarn::platform::FromUtf8(folder.File("form.xml").string());
  form->Save(path);
  form->Release();

  // A second form definition, so that the method and zones checked below can only have come from
  // the file.
  FormDef* loaded = FormDef::Create();
  loaded->Load(path);
  ASSERT_EQ(loaded->GetPreprocessing().GetPrepMethodCount(), 1u);
  ImageRef page;
  MakeForm(page.get());
  ImageRef zone(Cut(page.get(), 0, 80, 500, 40));
  // Cut at row 80, the line lies in rows 20 to 22 of the zone image. Its ink is asserted first, as
  // the check for zero below would also pass on an empty image.
  ASSERT_EQ(InkIn(zone.get(), 0, 0, 500, 40), 400 * 3);
  // The first rectangle is the zone as defined, the second where it was placed on this page; here
  // they are the same.
  ImageRef cleaned(loaded->GetPreprocessing().Preprocess(zone.get(), nullptr, 0, 80, 500, 40, 0, 80, 500, 40));
  EXPECT_EQ(cleaned->GetImageHeight(), 40u);
  EXPECT_EQ(InkIn(cleaned.get(), 0, 0, 500, 40), 0) << "the line of the zone is gone";
  loaded->Release();

  UnregisterAutoFormsPreprocessing();
  EXPECT_EQ(PreprocessingMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"AutoFormsPrep"), nullptr);
}

TEST(AutoFormsPrep, SlotsApplyAllZonesOrTheOneThatHoldsTheRectangle) {
  ImageRef page;
  MakeForm(page.get());
  Method method;
  // These two overloads answer null instead of an image, even for a valid bitonal page.
  EXPECT_EQ(method->Preprocess(page.get()), nullptr);
  EXPECT_EQ(method->Preprocess(page.get(), nullptr, 0, 0, 10, 10), nullptr);

  ImageRef untouched(method->Preprocess(page.get(), nullptr));
  EXPECT_TRUE(SamePixels(untouched.get(), page.get())) << "no zones: an unchanged copy";

  AddFormLines(method.method);
  method->BDZAdd(method.method, 0, 80, 500, 40);   // holds the first line
  method->BDZAdd(method.method, 0, 280, 500, 40);  // holds the second
  ImageRef all(method->Preprocess(page.get(), nullptr));
  EXPECT_EQ(InkIn(all.get(), 0, 0, 500, 400), 0);

  // Slot 5 gets zone images cut from the page.
  ImageRef firstZone(Cut(page.get(), 10, 90, 400, 20));
  // The zone at row 80 reaches to row 119 and so holds this rectangle, rows 90 to 109. In the cut
  // image the line lies in rows 10 to 12, so the infos, which are in page coordinates, must be
  // shifted by the rectangle's origin before erasing.
  ImageRef first(method->Preprocess(firstZone.get(), nullptr, 10, 90, 400, 20, 10, 90, 400, 20));
  ASSERT_EQ(first->GetImageWidth(), 400u);
  ASSERT_EQ(first->GetImageHeight(), 20u);
  EXPECT_EQ(InkIn(first.get(), 0, 0, 400, 20), 0);

  // A rectangle that no zone holds: the plain copy.
  ImageRef wideZone(Cut(page.get(), 0, 90, 500, 300));
  // The rectangle covers rows 90 to 389. It overlaps both zones, but the first ends at row 119 and
  // the second starts at row 280, so neither holds it whole.
  ImageRef straddling(method->Preprocess(wideZone.get(), nullptr, 0, 90, 500, 300, 0, 90, 500, 300));
  EXPECT_TRUE(SamePixels(straddling.get(), wideZone.get()));

  // Only the first zone that holds the rectangle is applied: here one
  // without infos, before a page-wide zone that holds both lines.
  method->BDZAdd(nullptr, 0, 85, 500, 240);
  method->BDZAdd(method.method, 0, 0, 500, 400);
  ImageRef bothLines(Cut(page.get(), 0, 90, 500, 230));
  // Rows 90 to 319 fit neither of the first two zones. The zone without infos covers rows 85 to
  // 324 and comes before the page-wide one, so the order of adding decides and both lines stay.
  ImageRef none(method->Preprocess(bothLines.get(), nullptr, 0, 90, 500, 230, 0, 90, 500, 230));
  EXPECT_TRUE(SamePixels(none.get(), bothLines.get())) << "the owner has nothing to erase";

  // A placed rectangle that differs from the defined one: the zone image was
  // cut where the page lies 15 pixels lower.
  ImageRef shifted;
  MakeBlankPage(shifted.get(), PageKind::kBitonal, 500, 400, 300, 300);
  FillRect(shifted.get(), 50, 315, 400, 3, 1);
  ImageRef shiftedZone(Cut(shifted.get(), 10, 305, 400, 20));
  // The line info stays at row 300. Counted from the placed top, 305, that is row -5, outside the
  // image, while the ink lies in rows 10 to 12. Counted from the defined top, 290, it would be row
  // 10 and would wrongly erase the ink.
  ImageRef placed(method->Preprocess(shiftedZone.get(), nullptr, 10, 290, 400, 20, 10, 305, 400, 20));
  EXPECT_TRUE(SamePixels(placed.get(), shiftedZone.get())) << "no match result: the infos lie as on the reference";
}

TEST(AutoFormsPrep, InfosFromAFieldDetection) {
  LinesDetection* lines = LinesDetection::Create();
  lines->AddHorLine(sLineInfo{0, 10, 99, 11, 2});
  // A vertical line in the same order of edges: columns 5 to 6, rows 0 to 99, thickness 2.
  lines->AddVerLine(sLineInfo{5, 0, 6, 99, 2});
  FieldDetection detection;
  detection.AddLinesDetection(lines);
  struct Case {
    int32_t type, combs;
    int32_t made;  // the kind made, 0 for none
  };
  // Type 2 turns from a simple rectangle into a comb once it has cells, while type 3 without cells
  // makes nothing. Types 0, 4 and 9 make no info either.
  const Case cases[] = {{1, 0, BDIT_Checkbox}, {2, 0, BDIT_Simplerect}, {2, 3, BDIT_Comb}, {3, 3, BDIT_Comb},
                        {3, 0, 0},             {5, 0, BDIT_Underline},  {0, 0, 0},         {4, 0, 0}, {9, 0, 0}};
  for (const Case& c : cases) {
    sFieldInfo field;
    field.type = c.type;
    field.comb_count = c.combs;
    field.left = 10;
    field.top = 20;
    field.right = 59;
    field.bottom = 39;
    detection.AddField(field);
  }
  XDocument* document = XDocument::Create();
  XDocRepresentation* representation = XDocRepresentation::Create();
  representation->SetName(L"OCR");
  document->AddRepresentation(representation);
  representation->Release();  // the document holds its own reference
  XDocPage* page = representation->AddPage();
  for (const wchar_t* text : {L"Name:", L"[ ]", L"Date"}) {
    XDocWord* word = XDocWord::Create();
    word->SetText(text);
    word->SetLeft(100);
    word->SetTop(5);
    word->SetWidth(40);
    word->SetHeight(12);
    page->AddNewWord(word);
    word->Release();
  }
  // The document is set after its words are in place and before the method is initialized, which
  // reads the labels from it.
  detection.SetMatchedXDoc(document);

  Method method;
  method->InitializeFromFieldDetection(&detection);
  std::vector<int32_t> types;
  for (int32_t i = 0; i < method->GetGBDICount(); ++i) {
    int32_t type = 0;
    // Each output pointer may be null when the caller does not want that value.
    ASSERT_TRUE(method->GetGBDI(i, nullptr, nullptr, nullptr, nullptr, &type));
    types.push_back(type);
  }
  // The infos come in a fixed order: lines, then fields in the order they were added, then the
  // words. The two comb cases share one rectangle and both are expected, so repeats stay in the
  // global list.
  std::vector<int32_t> expected = {BDIT_Line, BDIT_Line};
  for (const Case& c : cases) {
    if (c.made != 0) expected.push_back(c.made);
  }
  expected.push_back(BDIT_Label);  // "Name:"; the box word is no label
  expected.push_back(BDIT_Label);  // "Date"
  EXPECT_EQ(types, expected);
  int32_t left = 0, top = 0, width = 0, height = 0;
  // Index 2 is the first field, after the two lines. Field edges are inclusive, so the width is 59
  // - 10 + 1 = 50 and the height 39 - 20 + 1 = 20.
  ASSERT_TRUE(method->GetGBDI(2, &left, &top, &width, &height, nullptr));
  EXPECT_EQ(left, 10);
  EXPECT_EQ(width, 50);
  EXPECT_EQ(height, 20);
  document->Release();
  lines->Release();
}

TEST(AutoFormsPrep, ZonesFromAFormAndAnotherMethod) {
  Method source;
  AddFormLines(source.method);
  // Labels: one covers 80 % of the first form zone, one 50 % of the second.
  XmlNode* node = source->Save(L"Method");
  // Adds a label to the saved method as a direct child of its node, where Load reads it as a
  // global info next to the lines.
  auto addLabel = [&](int32_t left, int32_t top, int32_t width, int32_t height) {
    XmlNode* info = node->AddChild(XmlNode::Create(L"BDI"));
    info->AddPropertyLong(L"Type", BDIT_Label);
    info->AddPropertyLong(L"Left", left);
    info->AddPropertyLong(L"Top", top);
    info->AddPropertyLong(L"Width", width);
    info->AddPropertyLong(L"Height", height);
  };
  addLabel(0, 50, 80, 100);    // 80 % of zone 0 (0, 50, 100 x 100)
  addLabel(200, 50, 50, 100);  // 50 % of zone 1 (200, 50, 100 x 100)
  ASSERT_TRUE(source->Load(node, L"", 1, 0));
  node->Release();

  FormDef* form = FormDef::Create();
  auto addZone = [&](int32_t left, int32_t top, int32_t width, int32_t height) {
    auto* zone = new FormZone();
    zone->SetLeft(left);
    zone->SetTop(top);
    zone->SetWidth(width);
    zone->SetHeight(height);
    form->AddZone(zone);
  };
  addZone(0, 50, 100, 100);
  addZone(200, 50, 100, 100);
  addZone(-20, 250, 600, 200);  // partly outside the 500 x 400 page
  // Column 500 is the first one past the page, so this zone is skipped and three of the four
  // remain.
  addZone(500, 0, 10, 10);      // starts outside: no zone
  ImageRef page;
  MakeForm(page.get());

  Method method;
  method->InitializeFromAutoFormsPreprocessing(source.method, form, page.get());
  ASSERT_EQ(method->GetBDZCount(), 3);
  // The source's infos go into the zones only; the global list of the target ends up empty.
  EXPECT_EQ(method->GetGBDICount(), 0);
  auto zoneTypes = [&](int32_t zone) {
    std::vector<int32_t> types;
    for (int32_t j = 0; j < method->GetBDICount(zone); ++j) {
      int32_t type = 0;
      method->GetBDI(zone, j, nullptr, nullptr, nullptr, nullptr, &type);
      types.push_back(type);
    }
    return types;
  };
  // The line runs from column 50 to 449 and the zone ends at column 99, so an overlap is enough
  // for a line to be taken.
  EXPECT_EQ(zoneTypes(0), (std::vector<int32_t>{BDIT_Line})) << "the 80 % label is not copied";
  EXPECT_EQ(zoneTypes(1), (std::vector<int32_t>{BDIT_Line, BDIT_Label})) << "the 50 % label is";
  EXPECT_EQ(zoneTypes(2), (std::vector<int32_t>{BDIT_Line}));
  int32_t left = 0, top = 0, width = 0, height = 0;
  // Cut to the page, the zone starts at column 0 instead of -20. Its width is 500 - 0 - 1 = 499
  // and its height 400 - 250 - 1 = 149.
  ASSERT_TRUE(method->GetBDZ(2, &left, &top, &width, &height));
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 250);
  EXPECT_EQ(width, 499);   // one pixel short of the border
  EXPECT_EQ(height, 149);
  // The call changes the form it is given, so a later call with the same form starts from the
  // clipped rectangle.
  EXPECT_EQ(form->GetZone(2)->GetLeft(), 0) << "the clipped rectangle is written back";
  EXPECT_EQ(form->GetZone(2)->GetWidth(), 499);
  EXPECT_EQ(form->GetZone(2)->GetHeight(), 149);

  // BDZAdd never copies labels.
  method->BDZAdd(source.method, 0, 0, 300, 120);
  // Both labels reach into this zone but cover only about 16 % and 10 % of it, far below the 50 %
  // that was still copied above. They are missing because of BDZAdd itself, not because of their
  // share.
  EXPECT_EQ(zoneTypes(3), (std::vector<int32_t>{BDIT_Line}));

  // The method as its own source keeps its zones' source infos intact.
  Method self;
  AddFormLines(self.method);
  self->InitializeFromAutoFormsPreprocessing(self.method, form, page.get());
  EXPECT_EQ(self->GetBDZCount(), 3);
  // The last zone still finds its line, so the global infos must not be cleared before all zones
  // are built. Clearing them first would leave every zone empty when source and target are the
  // same object.
  EXPECT_EQ(self->GetBDICount(2), 1);
  EXPECT_EQ(self->GetGBDICount(), 0);
  form->Release();
}

TEST(AutoFormsPrep, EditingAccessorsKeepToTheirBounds) {
  Method method;
  AddFormLines(method.method);
  method->BDZAdd(method.method, 0, 80, 500, 40);
  method->BDZAdd(method.method, 0, 280, 500, 40);
  int32_t value = -7;
  // One index below the range, one just past the end of the two zones and two global infos, and
  // one far outside.
  for (int32_t bad : {-1, 2, 100}) {
    EXPECT_FALSE(method->GetBDZ(bad, &value, &value, &value, &value));
    EXPECT_EQ(method->GetBDICount(bad), 0);
    EXPECT_FALSE(method->GetBDI(bad, 0, &value, &value, &value, &value, &value));
    // Zone 0 holds a single info, so its first index past the end is 1 instead of 2.
    EXPECT_FALSE(method->GetBDI(0, bad == 2 ? 1 : bad, &value, &value, &value, &value, &value));
    method->DelBDZ(bad);
    method->DelBDI(bad, 0);
    method->DelBDI(0, bad);
    method->DelGBDI(bad);
  }
  // A refused call leaves its outputs untouched, which callers can see from the unchanged start
  // value.
  EXPECT_EQ(value, -7);
  EXPECT_EQ(method->GetBDZCount(), 2);
  EXPECT_EQ(method->GetBDICount(0), 1);
  EXPECT_EQ(method->GetGBDICount(), 2);

  method->DeleteOMRZone(0, 280, 500, 41);  // not exactly a zone
  EXPECT_EQ(method->GetBDZCount(), 2);
  method->DeleteOMRZone(0, 280, 500, 40);
  ASSERT_EQ(method->GetBDZCount(), 1);
  int32_t top = 0;
  method->GetBDZ(0, nullptr, &top, nullptr, nullptr);
  EXPECT_EQ(top, 80);
  method->DelBDI(0, 0);
  EXPECT_EQ(method->GetBDICount(0), 0);
  // Both global infos are still there at this point: DelBDI removed the zone's own info and left
  // the global one it came from.
  method->DelGBDI(1);
  EXPECT_EQ(method->GetGBDICount(), 1);
}

TEST(AutoFormsPrep, XmlRoundTripAndIndependentCopies) {
  Method method;
  AddFormLines(method.method);
  method->BDZAdd(method.method, 0, 80, 500, 40);
  XmlNode* node = method->Save(L"Settings");
  XmlNode* unknown = node->AddChild(XmlNode::Create(L"BDI"));
  unknown->AddPropertyLong(L"Type", 42);  // a kind this library does not know: skipped

  Method loaded;
  ASSERT_TRUE(loaded->Load(node, L"", 1, 0));
  node->Release();
  EXPECT_EQ(loaded->GetBDZCount(), 1);
  EXPECT_EQ(loaded->GetBDICount(0), 1);
  // The unknown info was added among the global ones. It is left out of the count and does not
  // make Load fail.
  EXPECT_EQ(loaded->GetGBDICount(), 2);
  // The flags were never set on the saved method, so all four are on by default and still on after
  // loading.
  for (int flag = 0; flag < 4; ++flag) EXPECT_TRUE(loaded->GetRemovalFlag(flag));
  EXPECT_EQ(loaded->GetAutoRegistration(), nullptr);
  // Left, top, width, height and type of the zone's info, compared as a whole.
  int32_t a[5] = {}, b[5] = {};
  ASSERT_TRUE(method->GetBDI(0, 0, &a[0], &a[1], &a[2], &a[3], &a[4]));
  ASSERT_TRUE(loaded->GetBDI(0, 0, &b[0], &b[1], &b[2], &b[3], &b[4]));
  EXPECT_EQ(std::vector<int32_t>(a, a + 5), std::vector<int32_t>(b, b + 5));

  // A copy outlives its original and keeps working on its own infos.
  AutoFormsPreprocessing* original = AutoFormsPreprocessing::Create();
  AddFormLines(original);
  original->BDZAdd(original, 0, 280, 500, 40);
  // The copy is assigned from the original and then from itself. An assignment that emptied its
  // target before reading the source would lose the zone in the second step.
  AutoFormsPreprocessing* copy = AutoFormsPreprocessing::Create();
  *copy = *original;
  *copy = *copy;
  // Released before the copy is used, so infos shared between the two would already be gone when
  // the copy erases.
  original->Release();
  ImageRef page;
  MakeForm(page.get());
  ImageRef cleaned(copy->Preprocess(page.get(), nullptr));
  EXPECT_EQ(InkIn(cleaned.get(), 0, 290, 500, 20), 0);
  // The copied zone covers rows 280 to 319 only, so the line at row 100 keeps all its 1200 pixels.
  EXPECT_EQ(InkIn(cleaned.get(), 0, 90, 500, 20), 400 * 3);
  copy->Release();
}

TEST(AutoFormsPrep, PagesThatAreNotBitonalAreRefused) {
  Method method;
  // The form has no zones and the method has none either, so the refusal must come before any zone
  // is looked at, and before the plain copy that a bitonal page would get.
  FormDef* form = FormDef::Create();
  for (PageKind kind : {PageKind::kGray, PageKind::kColour}) {
    ImageRef page;
    MakeBlankPage(page.get(), kind, 50, 50, 300, 300);
    for (int slot = 0; slot < 3; ++slot) {
      // The try block sits inside the loop so that each slot is checked by itself. The failure
      // line is reached only when the call returns without an exception.
      try {
        if (slot == 0) ImageRef(method->Preprocess(page.get(), nullptr));
        if (slot == 1) ImageRef(method->Preprocess(page.get(), nullptr, 0, 0, 10, 10, 0, 0, 10, 10));
        if (slot == 2) method->InitializeFromAutoFormsPreprocessing(method.method, form, page.get());
        ADD_FAILURE() << "slot " << slot << " took a page that is not bitonal";
      } catch (const ImageException& e) {
        EXPECT_EQ(e.GetErrorId(), 103);
      }
    }
  }
  form->Release();
}

}  // namespace
}  // namespace Tarn
