// A real form through the locator: the job-information form of cups-filters
// is the class's reference page, and a filled copy of it, shifted by a known
// number of pixels, is the document (both made by tests/data/make_cups_form.py).
// The boxes that the engine reads from the temporary table must lie within
// 1 mm of where the fields are on the filled copy, and the mapped sub-fields
// get the engine's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <filesystem>
#include <map>
#include <string>

#include "A2iATestSupport.h"
#include "tarn/A2iATable.h"
#include "tarn/A2iAZoneLoc.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/ClassNode.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

namespace fs = std::filesystem;

// The filled copy's shift against the reference (pixels at 300 dpi), and the
// fields as the page script draws them (millimetres on the reference).
constexpr double kShiftX = 47 * 25.4 / 300, kShiftY = -31 * 25.4 / 300;
// One field of the form. Its name serves as zone name, sub-field name and key in the engine
// script, which is what links the three. The text is narrow because it goes straight into that
// script.
struct FormField {
  const wchar_t* name;
  double left, top, width, height;
  const char* text;
};
// The order matters: the test expects kFields[i] under field index i + 1 in the table and as
// sub-field i in the result.
constexpr FormField kFields[] = {
    {L"TaskName", 61.0, 58.5, 125.0, 10.0, "Quarterly report"},
    {L"User", 61.0, 71.0, 125.0, 10.0, "mfischer"},
    {L"PrinterName", 64.0, 83.5, 122.0, 10.0, "Lobby LaserJet"},
};

// NAN marks a side that was never recorded. A comparison with NAN fails EXPECT_NEAR, so a missing
// side can't pass as a coordinate of 0.
struct Box {
  double x_tl = NAN, x_br = NAN, y_tl = NAN, y_br = NAN;
};

// The field boxes of the table the engine read, by field index.
std::map<int32_t, Box> RecordedBoxes(const a2ia_test::EngineFiles& engine) {
  // Walks the table text line by line and remembers in index which box section it is in; 0 means
  // outside of one. If a side occurs twice, the later value wins.
  std::map<int32_t, Box> boxes;
  int32_t index = 0;
  for (std::string line : engine.Lines("line")) {
    line = line.substr(5);
    // Flush ends table lines with CR LF, so a CR can be left at the end and would hide the closing
    // bracket from the test below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind('[', 0) == 0) {
      const bool box = line.size() > 5 && line.compare(line.size() - 5, 5, ".box]") == 0;
      // The brackets around the header are cut off first, so "...fields[2].box" gives 2. Headers
      // such as "...fields[2]" or "...fields[2].fieldInfo" reset the index to 0, and their entries
      // are skipped.
      index = box ? A2iATable::SectionIndex(std::wstring(line.begin() + 1, line.end() - 1)) : 0;
      continue;
    }
    const size_t equals = line.find(" = ");
    if (index == 0 || equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    // This creates the entry even if the key is no side, so a box section holding nothing but a
    // unit still counts in the size of the map.
    Box& box = boxes[index];
    double* side = key == "x_tl" ? &box.x_tl : key == "x_br" ? &box.x_br : key == "y_tl" ? &box.y_tl
                 : key == "y_br" ? &box.y_br : nullptr;
    // Skips the three characters of " = ": for "x_br = 40.5" equals is 4 and the number starts at
    // 7.
    if (side != nullptr) *side = std::stod(line.substr(equals + 3));
  }
  return boxes;
}

// The parameter is the value given to SetRegLocalMatch.
class A2iAZoneLocForm : public testing::TestWithParam<bool> {};

TEST_P(A2iAZoneLocForm, ShiftedFilledCopyIsReadWithinOneMillimetre) {
  a2ia_test::EngineFiles engine;
  tarn::testing::TempFolder folder;
  Project* project = Project::Create();
  const std::wstring root = tarn::platform::FromNativePath(folder.path().string());
  project->SetProjectPath(root);
  project->SetRootClass(ClassNode::Create(0, L"Root", project));
  // The locator is never handed the reference page. It gets the project alone, so the page and its
  // Sample0.xdc must be on disk under the project path before Locate.
  const std::wstring samples = root + L"\\Samples";
  fs::create_directories(tarn::platform::ToNativePath(samples));
  fs::copy_file(fs::path(A2IA_FORM_DATA) / "cups_form_reference.tif",
                tarn::platform::ToNativePath(samples + L"\\Page0.tif"));
  XDocument* reference = XDocument::Create();
  reference->GetCDocument()->AddImageFile(samples + L"\\Page0.tif");
  reference->Save(samples + L"\\Sample0.xdc");
  reference->Release();

  XDocument* document = XDocument::Create();
  Image* filled = Image::Create();
  filled->Load(tarn::platform::FromNativePath((fs::path(A2IA_FORM_DATA) / "cups_form_filled.tif").string()), 0);
  document->GetCDocument()->AddPage()->SetImage(filled);
  filled->Release();
  // The results are read back from this field, which has the same name as the LocatorDef passed to
  // Locate.
  XDocField* field = XDocField::Create();
  field->SetName(L"Form");
  document->AddLocator(field);

  A2iAZoneLoc* locator = A2iAZoneLoc::Create();
  locator->SetProject(project);
  locator->GetA2iATable()->SetFileName(locator->GetA2iATableFileName());
  locator->SetRegLocalMatch(GetParam());
  std::string script;
  for (const FormField& form : kFields) {
    A2iAZoneLocZone* zone = A2iAZoneLocZone::Create(nullptr);
    zone->SetId(locator->GetZones()->GetNextId(true));
    zone->SetNameDirect(form.name);
    zone->SetPageNr(0);
    zone->SetLeft(form.left);
    zone->SetTop(form.top);
    zone->SetWidth(form.width);
    zone->SetHeight(form.height);
    locator->GetZones()->AppendItem(zone);
    // Gives up the creator's reference. The zone stays usable below because the list it was
    // appended to still holds it; releasing before AppendItem would destroy it.
    zone->Release();
    zone->SetA2iATable(locator->GetA2iATable());
    A2iAZoneLocSubfield* sub = A2iAZoneLocSubfield::Create();
    sub->SetId(locator->GetSubfields()->GetNextId(true));
    sub->SetName(form.name);
    locator->GetSubfields()->AppendItem(sub);
    sub->Release();
    A2iAZoneLocMapping* mapping = A2iAZoneLocMapping::Create();
    // A mapping joins zone and sub-field by id, so both must have their ids by now.
    mapping->SetZoneId(zone->GetId());
    mapping->SetSubfieldId(sub->GetId());
    locator->GetMappings()->AppendItem(mapping);
    mapping->Release();
    std::string id(form.name, form.name + std::wcslen(form.name));
    // Gives for example "field TaskName 2 870 Quarterly report". The text comes last and may
    // contain blanks.
    script += "field " + id + " 2 870 " + form.text + "\n";
  }
  engine.WriteScript(script);
  LocatorDef* definition = LocatorDef::Create(L"Form");
  locator->Locate(document, definition);

  const std::map<int32_t, Box> boxes = RecordedBoxes(engine);
  // Must be fatal: with an entry missing, boxes.at below would throw instead of reporting a failed
  // check.
  ASSERT_EQ(boxes.size(), std::size(kFields));
  for (size_t i = 0; i < std::size(kFields); ++i) {
    const FormField& form = kFields[i];
    SCOPED_TRACE(testing::Message() << "field " << i + 1);
    const Box& box = boxes.at(static_cast<int32_t>(i + 1));
    // For TaskName the left side is expected at 61.0 + 3.98 = 64.98 mm and the top at 58.5 - 2.62
    // = 55.88 mm. Both shifts exceed the tolerance of 1 mm, so boxes left at their reference
    // position would fail.
    EXPECT_NEAR(box.x_tl, form.left + kShiftX, 1.0);
    EXPECT_NEAR(box.y_tl, form.top + kShiftY, 1.0);
    EXPECT_NEAR(box.x_br, form.left + form.width + kShiftX, 1.0);
    EXPECT_NEAR(box.y_br, form.top + form.height + kShiftY, 1.0);
  }
  ASSERT_EQ(field->GetAlternativeCount(), 1u);
  XDocFieldAlternative* alternative = field->GetAlternative(0);
  ASSERT_EQ(alternative->GetSubFieldCount(), std::size(kFields));
  for (size_t i = 0; i < std::size(kFields); ++i) {
    XDocSubField* sub = alternative->GetSubField(static_cast<unsigned int>(i));
    EXPECT_EQ(sub->GetName(), kFields[i].name);
    const std::string text = kFields[i].text;
    EXPECT_EQ(sub->GetText(), std::wstring(text.begin(), text.end()));
  }

  // The LocatorDef is deleted directly, while the other objects are given back through Release.
  delete definition;
  field->Release();
  document->Release();
  locator->Release();
  project->Release();
}

// Runs the test twice, with local matching off and on, against the same tolerance.
INSTANTIATE_TEST_SUITE_P(LocalMatch, A2iAZoneLocForm, testing::Bool());

}  // namespace
}  // namespace Tarn
