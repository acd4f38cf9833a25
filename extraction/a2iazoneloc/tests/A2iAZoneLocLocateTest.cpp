// Locate runs through the stand-in A2iA engines on a synthetic two-page form
// registered against its reference: the table the engine was given, the
// mapped sub-fields with their best and join rules, the predefined cheque
// results, and no temporary table left behind after success or failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "A2iATestSupport.h"
#include "tarn/A2iAZoneLoc.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/ClassNode.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

namespace fs = std::filesystem;
using a2ia_test::EngineFiles;

// A 300-dpi page 100 x 60 mm with boxes to register by.
Image* FormPage(int32_t seed) {
  // The caller owns the returned image and must release it. At 300 dpi, 100 mm are 1181 pixels and
  // 60 mm are 709.
  Image* image = Image::Create();
  image->CreateBinaryImage(1181, 709, 300, 300);
  for (int32_t box = 0; box < 6; ++box) {
    // For seed 0 the boxes step down the page at (60, 50), (240, 147) and so on to (960, 535),
    // without overlapping. The seed moves them 40 pixels down, so the two pages differ. x0 + 119
    // stays at most 1079 and y0 + 59 below 709, which keeps the pixels on the page.
    const int32_t x0 = 60 + box * 180 % 1000, y0 = 50 + (box * 97 + seed * 40) % 550;
    // Draws a box of 120 x 60 pixels: a one-pixel frame filled with diagonal lines, one in seven.
    for (int32_t x = x0; x < x0 + 120; ++x)
      for (int32_t y = y0; y < y0 + 60; ++y)
        if (x == x0 || x == x0 + 119 || y == y0 || y == y0 + 59 || (x + y) % 7 == 0) image->SetPixel(x, y, 1);
  }
  return image;
}

// A project on disk, a document with the same pages and a locator without zones. A test adds
// zones, sub-fields and mappings, writes the engine script and then calls Locate.
struct FormRun {
  FormRun() : project(Project::Create()), locator(A2iAZoneLoc::Create()) {
    const std::wstring root = tarn::platform::FromNativePath(folder.path().string());
    project->SetProjectPath(root);
    project->SetRootClass(ClassNode::Create(0, L"Root", project));
    const std::wstring samples = root + L"\\Samples";
    fs::create_directories(tarn::platform::ToNativePath(samples));
    XDocument* reference = XDocument::Create();
    document = XDocument::Create();
    for (int32_t i = 0; i < 2; ++i) {
      // The same image is saved as the reference page and set in the document, so registration
      // should find no shift and the zones should stay where they were drawn.
      Image* page = FormPage(i);
      const std::wstring path = samples + L"\\Page" + std::to_wstring(i) + L".tif";
      page->Save(path);
      reference->GetCDocument()->AddImageFile(path);
      document->GetCDocument()->AddPage()->SetImage(page);
      page->Release();
    }
    reference->Save(samples + L"\\Sample0.xdc");
    reference->Release();
    field = XDocField::Create();
    field->SetName(L"A2iA");
    document->AddLocator(field);
    definition = LocatorDef::Create(L"A2iA");
    locator->SetProject(project);
    locator->GetA2iATable()->SetFileName(locator->GetA2iATableFileName());
    locator->SetRegLocalMatch(false);
  }
  // Members are destroyed after this body, so the project, document and locator are released while
  // the temporary folder still exists.
  ~FormRun() {
    delete definition;
    field->Release();
    document->Release();
    locator->Release();
    project->Release();
  }
  // Adds a zone of 20 x 8 mm at a position in millimetres on a page counted from 0. The returned
  // pointer is borrowed: the locator's list keeps the zone, and the caller must not release it.
  A2iAZoneLocZone* Zone(const std::wstring& name, int32_t page, double left, double top) {
    A2iAZoneLocZones* zones = locator->GetZones();
    A2iAZoneLocZone* zone = A2iAZoneLocZone::Create(nullptr);
    zone->SetId(zones->GetNextId(true));
    zone->SetNameDirect(name);
    zone->SetPageNr(page);
    zone->SetLeft(left);
    zone->SetTop(top);
    zone->SetWidth(20);
    zone->SetHeight(8);
    zones->AppendItem(zone);
    zone->Release();
    zone->SetA2iATable(locator->GetA2iATable());
    return zone;
  }
  // In these tests result type 1 joins the mapped texts with the delimiter and 0 takes the one
  // with the highest confidence. The returned id is what Map expects.
  int32_t Subfield(const std::wstring& name, int32_t resultType, const std::wstring& delimiter = L"") {
    A2iAZoneLocSubfield* sub = A2iAZoneLocSubfield::Create();
    sub->SetId(locator->GetSubfields()->GetNextId(true));
    sub->SetName(name);
    sub->SetResultType(resultType);
    sub->SetDelimiter(delimiter);
    locator->GetSubfields()->AppendItem(sub);
    sub->Release();
    return sub->GetId();
  }
  void Map(A2iAZoneLocZone* zone, int32_t subfield) {
    A2iAZoneLocMapping* mapping = A2iAZoneLocMapping::Create();
    mapping->SetZoneId(zone->GetId());
    mapping->SetSubfieldId(subfield);
    locator->GetMappings()->AppendItem(mapping);
    mapping->Release();
  }
  // Returns null unless the field has exactly one alternative and that holds the name, so a run
  // with no result or several shows up as null. Callers check for null before using it.
  XDocSubField* Result(const std::wstring& name) const {
    if (field->GetAlternativeCount() != 1) return nullptr;
    XDocFieldAlternative* alternative = field->GetAlternative(0);
    for (unsigned int i = 0; i < alternative->GetSubFieldCount(); ++i)
      if (alternative->GetSubField(i)->GetName() == name) return alternative->GetSubField(i);
    return nullptr;
  }
  // Lists whatever is in the locator's data folder, not just tables, so an empty list means
  // nothing at all was left. The sort is needed because directory_iterator gives no fixed order.
  std::vector<std::string> TableFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tarn::platform::ToNativePath(locator->GetA2iAPathName())))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The engine files and the folder are declared before the project and the locator, so they are
  // constructed first and destroyed last.
  EngineFiles engine;
  tarn::testing::TempFolder folder;
  Project* project;
  A2iAZoneLoc* locator;
  XDocument* document = nullptr;
  XDocField* field = nullptr;
  LocatorDef* definition = nullptr;
};

TEST(A2iAZoneLocLocate, FieldReaderFillsMappedSubfields) {
  // Both registration types must give the same results; a new FormRun keeps one pass from
  // affecting the next.
  for (int32_t regType : {0, 1}) {
    SCOPED_TRACE(regType);
    FormRun run;
    run.locator->SetRegType(regType);
    A2iAZoneLocZone* name = run.Zone(L"Name", 0, 10, 10);
    A2iAZoneLocZone* city = run.Zone(L"City", 1, 10, 30);
    A2iAZoneLocZone* code = run.Zone(L"Code", 1, 50, 30);
    // Code feeds both sub-fields, so one zone result has to serve a join and a best choice in the
    // same run.
    const int32_t place = run.Subfield(L"Place", 1, L";");
    const int32_t best = run.Subfield(L"Best", 0);
    run.Subfield(L"Unmapped", 0);
    run.Map(city, place);
    run.Map(code, place);
    run.Map(name, best);
    run.Map(code, best);
    run.engine.WriteScript("field Name 2 640 Jo Ann\nfield City 2 800 Lyon\nfield Code 2 900 69001\n");
    run.locator->Locate(run.document, run.definition);

    XDocSubField* joined = run.Result(L"Place");
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->GetText(), L"Lyon;69001");
    // The joined confidence is the mean of its parts: (0.80 + 0.90) / 2 = 0.85.
    EXPECT_NEAR(joined->GetConfidence(), 0.85, 1e-9);
    EXPECT_EQ(joined->GetPageNr(), 1);
    // The union of two 20 x 8 mm boxes 40 mm apart: 60 x 8 mm at 300 dpi.
    EXPECT_NEAR(joined->GetLeft(), 118, 2);
    // The union reaches from 10 mm to 50 + 20 = 70 mm. At 300 dpi that is a left side at 118
    // pixels, a width of 60 mm or 709 pixels and a height of 8 mm or 94.
    EXPECT_NEAR(joined->GetWidth(), 709, 3);
    EXPECT_NEAR(joined->GetHeight(), 94, 2);
    XDocSubField* winner = run.Result(L"Best");
    ASSERT_NE(winner, nullptr);
    // Code wins with 0.90 over Name with 0.64, and the sub-field takes its page from the winner:
    // 1, not Name's 0.
    EXPECT_EQ(winner->GetText(), L"69001");
    EXPECT_EQ(winner->GetPageNr(), 1);
    // A sub-field without a mapping is still present in the result, with an empty text.
    ASSERT_NE(run.Result(L"Unmapped"), nullptr);
    EXPECT_EQ(run.Result(L"Unmapped")->GetText(), L"");

    // The engine read a table of the three zones with their boxes in pixels.
    EXPECT_EQ(run.engine.Lines("field"),
              (std::vector<std::string>{"field 1 Name", "field 2 City", "field 3 Code"}));
    // The boxes it read (millimetres) lie within 1 mm of the zones drawn on
    // the reference: the document is the reference itself.
    std::vector<double> lefts, tops;
    // The prefix "line x_tl = " is 12 characters long. std::stod stops at the first character that
    // is no part of the number, so a CR at the end does no harm.
    for (const std::string& line : run.engine.Lines("line")) {
      if (line.rfind("line x_tl = ", 0) == 0) lefts.push_back(std::stod(line.substr(12)));
      if (line.rfind("line y_tl = ", 0) == 0) tops.push_back(std::stod(line.substr(12)));
    }
    // In the order the zones were added: Name, City, Code. The tops are measured on the zone's own
    // page, so City on the second page is at 30 and not below the first page's 60 mm.
    const std::vector<double> expectedLefts = {10, 10, 50}, expectedTops = {10, 30, 30};
    ASSERT_EQ(lefts.size(), 3u);
    ASSERT_EQ(tops.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(lefts[i], expectedLefts[i], 1.0);
      EXPECT_NEAR(tops[i], expectedTops[i], 1.0);
    }
    // The run left no temporary table in the data folder.
    EXPECT_EQ(run.TableFiles(), std::vector<std::string>{});
  }
}

TEST(A2iAZoneLocLocate, LocateTestAnswersOneZone) {
  FormRun run;
  A2iAZoneLocZone* name = run.Zone(L"Name", 0, 10, 10);
  run.engine.WriteScript("field Name 2 640 Jo Ann\n");
  // The error starts as "x" so that the check for an empty text proves LocateTest cleared it.
  std::wstring text, error = L"x";
  double confidence = 0;
  // Needs neither sub-fields nor mappings: the zone's own text and confidence come back, 640 in
  // the script being 0.64.
  run.locator->LocateTest(run.document, name, &text, &confidence, &error);
  EXPECT_EQ(text, L"Jo Ann");
  EXPECT_DOUBLE_EQ(confidence, 0.64);
  EXPECT_EQ(error, L"");
  // This zone was never added to the locator. The text still holds "Jo Ann" from the first call,
  // so the last check shows that a failed call also empties it.
  A2iAZoneLocZone* stranger = A2iAZoneLocZone::Create(nullptr);
  stranger->SetId(99);
  run.locator->LocateTest(run.document, stranger, &text, &confidence, &error);
  EXPECT_EQ(error, L"Zone not found");
  EXPECT_EQ(text, L"");
  stranger->Release();
}

TEST(A2iAZoneLocLocate, EngineFailureIsReportedAndLeavesNoTemporaryTable) {
  FormRun run;
  run.Zone(L"Name", 0, 10, 10);
  run.Subfield(L"Any", 0);
  // Makes the engine fail at GetResult, after the zones have been set up. The script's reason must
  // reach the caller inside the exception's message.
  run.engine.WriteScript("fail GetResult timed out\n");
  try {
    run.locator->Locate(run.document, run.definition);
    ADD_FAILURE() << "no exception";
  } catch (const LocatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 307);
    EXPECT_NE(e.GetMessageText().find(L"timed out"), std::wstring::npos);
  }
  // The temporary table must go on the way out of the exception too, and the field must not be
  // left with a partly filled alternative.
  EXPECT_EQ(run.TableFiles(), std::vector<std::string>{});
  EXPECT_EQ(run.field->GetAlternativeCount(), 0u);
}

TEST(A2iAZoneLocLocate, CheckReaderFillsPredefinedSubfields) {
  FormRun run;
  run.locator->SetReader(kA2iACheckReader);
  // No sub-field is added by hand here: choosing the CheckReader is what fills the list.
  ASSERT_GE(run.locator->GetSubfields()->GetCount(), 20u);
  run.engine.WriteScript("check amount 12345 900 10 200 10 40 0 0\n");
  run.locator->Locate(run.document, run.definition);
  XDocSubField* amount = run.Result(L"CheckAmount");
  ASSERT_NE(amount, nullptr);
  // The script gives the amount without a decimal point; 12345 becomes 123.45, and 900 becomes a
  // confidence of 0.9.
  EXPECT_EQ(amount->GetText(), L"123.45");
  EXPECT_DOUBLE_EQ(amount->GetConfidence(), 0.9);
  // The alternative has as many sub-fields as the locator defines, although the script delivers
  // just the amount.
  EXPECT_EQ(run.field->GetAlternative(0)->GetSubFieldCount(), run.locator->GetSubfields()->GetCount());
}

}  // namespace
}  // namespace Tarn
