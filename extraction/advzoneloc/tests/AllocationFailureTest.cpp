// A locate run (and a definition editor's test of one zone) that runs out
// of memory gives back everything it made: a small one-page form is located
// once for every allocation the run makes, with that allocation failing,
// and after each failed run the reference counts of the objects the host
// holds and, once they are gone, the number of live blocks are back where
// they were before the run.
//
// The form reaches every road of a run: a solid-box anchor, an OCR zone
// read with its characters, a zone read from the document's PDF text, both
// appended into one sub-field, a group zone of two check boxes,
// a zone of the last page read by the test recognizer, layout registration
// with the local re-match and its check, the zone images kept in the
// document, and an unmapped sub-field.
#include "AllocationFailure.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AdvZoneLocTestSupport.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/ClassNode.h"
#include "tarn/Held.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/RecogProfiles.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"
#include "tarn/testing/TestPlugins.h"

using namespace Tarn;
using advzoneloc_test::Zone;
using tarn::testing::ImageRef;
using tarn::testing::ReferenceCount;

namespace {

constexpr float kDpi = 100;
constexpr double kPageWidthMM = 100, kPageHeightMM = 70;
// More runs than the locate run of this form makes allocations: a sweep
// that reaches it has not found the run's end.
constexpr uint64_t kMaxRuns = 200000;
// Fewer allocations than this would mean a road ended before its work.
constexpr uint64_t kLeastAllocations = 300;

int32_t Px(double mm) { return MillimetresToPixels(mm, kDpi); }

int32_t AddProfile(Project* project, RecogProfile* created, const std::wstring& name) {
  Held<RecogProfile> profile(created);
  profile->SetId(project->GetRecogProfiles()->GetNextId(true));
  profile->SetName(name);
  project->GetRecogProfiles()->AppendItem(profile.object);
  return profile->GetId();
}

int32_t Subfield(AdvZoneLoc* locator, const std::wstring& name, AdvZoneLocSubfieldResultType type) {
  Held<AdvZoneLocSubfield> subfield(AdvZoneLocSubfield::Create());
  subfield->SetId(locator->GetSubfields()->GetNextId(true));
  subfield->SetName(name);
  subfield->SetResultType(type);
  subfield->SetDelimiter(L";");
  locator->GetSubfields()->AppendItem(subfield.object);
  return subfield->GetId();
}

void Map(AdvZoneLoc* locator, AdvZoneLocZone* zone, int32_t subfieldId) {
  Held<AdvZoneLocMapping> mapping(AdvZoneLocMapping::Create());
  mapping->SetZoneId(zone->GetId());
  mapping->SetSubfieldId(subfieldId);
  locator->GetMappings()->AppendItem(mapping.object);
}

// A solid black box anchor searched in a 20 x 15 mm area at (75, 45) mm.
void AddBoxAnchor(AdvZoneLoc* locator, AdvZoneLocZone* zone) {
  Held<AdvZoneLocAnchorZone> anchor(AdvZoneLocAnchorZone::Create());
  anchor->SetId(0);
  anchor->SetName(L"Box");
  anchor->SetPage(0);
  anchor->SetAnchorType(AZLAT_SolidBlackBox);
  anchor->SetLeft(75);
  anchor->SetTop(45);
  anchor->SetWidth(20);
  anchor->SetHeight(15);
  anchor->SetAnchorLeft(5);
  anchor->SetAnchorTop(5);
  anchor->SetAnchorWidth(8);
  anchor->SetAnchorHeight(6);
  anchor->SetAnchorCenterX(9);
  anchor->SetAnchorCenterY(8);
  anchor->SetMinAnchorWidth(5.0);
  anchor->SetMinAnchorHeight(4.0);
  anchor->SetThreshold(0.5);
  anchor->SetReferencePointType(AZLRP_None);
  anchor->UpdateRefs(0, 0);
  anchor->ResetInvalid();
  locator->GetAnchorZones()->AppendItem(anchor.object);
  Held<AdvZoneLocAnchorMapping> mapping(AdvZoneLocAnchorMapping::Create());
  mapping->SetZoneId(zone->GetId());
  mapping->SetAnchorZoneId(0);
  locator->GetAnchorMappings()->AppendItem(mapping.object);
}

// The form's definition on a locator of the project.
void Define(AdvZoneLoc* locator, Project* project) {
  const int32_t omrId = advzoneloc_test::AddOmrProfile(project, L"Boxes", 100);
  const int32_t countId = AddProfile(project, Tarn::testing::TestZoneProfile::Create(0), L"Count");

  locator->SetProject(project);
  locator->SetRegModes(1);
  locator->SetRegLocalImage(true);
  locator->SetSaveXDocImages(true);
  AdvZoneLocZone* amount = Zone(locator, L"Amount", countId, 0, 10, 10, 30, 6);
  AdvZoneLocZone* pdf = Zone(locator, L"Pdf", countId, 0, 50, 10, 40, 8);
  pdf->SetUsePDFTextIfAvailable(true);
  AdvZoneLocZone* count = Zone(locator, L"Count", countId, -1, 60, 40, 10, 8);
  AdvZoneLocZone* group = Zone(locator, L"Boxes", omrId, 0, 9, 39, 22, 7);
  group->SetGroupId(group->GetId());
  AdvZoneLocZone* second = nullptr;
  for (int i = 0; i < 2; ++i) {
    AdvZoneLocZone* box = Zone(locator, L"Box" + std::to_wstring(i + 1), omrId, 0, 11 + 10 * i, 41, 4, 4);
    box->SetGroupId(group->GetId());
    second = box;
  }
  const int32_t texts = Subfield(locator, L"Texts", AZLSR_Append);
  Map(locator, amount, texts);
  Map(locator, pdf, texts);
  Map(locator, count, Subfield(locator, L"Count", AZLSR_BestConfidence));
  Map(locator, group, Subfield(locator, L"Boxes", AZLSR_BestConfidence));
  Map(locator, second, Subfield(locator, L"Box2", AZLSR_BestConfidence));
  Subfield(locator, L"Notes", AZLSR_BestConfidence);
  AddBoxAnchor(locator, amount);
}

// The document: the filled page and its PDF text, a word inside the zone "Pdf".
XDocument* MakeDocument(Image* page) {
  Held<XDocument> document(advzoneloc_test::MakeDocument({page}));
  Held<XDocRepresentation> text(XDocRepresentation::Create());
  text->SetName(L"PDFTEXT");
  document->AddRepresentation(text.object);
  Held<XDocWord> word(XDocWord::Create());
  word->SetText(L"Invoice");
  word->SetLeft(Px(52));
  word->SetTop(Px(11));
  word->SetWidth(Px(20));
  word->SetHeight(Px(5));
  text->GetPage(0)->AddNewWord(word.object);
  Held<XDocField> field(XDocField::Create());
  field->SetName(L"Form");
  document->AddLocator(field.object);
  return document.Take();
}

// What the sweep shares between its runs: the reference sample on disk, the
// pages, and the registrations of the profiles.
struct Material {
  advzoneloc_test::Registrations registrations;
  tarn::testing::TempFolder temp;
  std::wstring folder = advzoneloc_test::SystemPath(temp.path().string());
  ImageRef reference, filled;
  Material() {
    advzoneloc_test::MakeFormPage(reference.get(), kPageWidthMM, kPageHeightMM, kDpi);
    reference->EraseRect(Px(75), Px(45), Px(20), Px(15));
    tarn::testing::FillRect(reference.get(), Px(80), Px(50), Px(8), Px(6), 1);
    advzoneloc_test::TransformPage(reference.get(), filled.get(), advzoneloc_test::PageTransform{1, -0.5, 0, 0});
    Held<Project> written(advzoneloc_test::MakeProjectWithReference(folder, {reference.get()}));
  }
};

// One run's objects, made fresh, as a host holds them.
struct RunObjects {
  Held<Project> project;
  Held<AdvZoneLoc> locator;
  Held<XDocument> document;
  std::unique_ptr<LocatorDef> definition{LocatorDef::Create(L"Form")};
  explicit RunObjects(const Material& material)
      : project(Project::Create()), locator(AdvZoneLoc::Create()), document(MakeDocument(material.filled.get())) {
    project->SetProjectPath(material.folder);
    project->SetRootClass(ClassNode::Create(0, L"Root", project.object));
    Define(locator.object, project.object);
  }
  std::vector<int32_t> Counts(const Material& material) const {
    return {ReferenceCount(project.object), ReferenceCount(locator.object), ReferenceCount(document.object),
            ReferenceCount(material.filled.get())};
  }
};

// What a road wrote, as text: the result field's sub-fields, or the text
// and confidence a single-zone test answers.
std::wstring Written(RunObjects& run) {
  std::wstring written;
  XDocField* field = run.document->GetLocatorByName(L"Form");
  if (field->GetAlternativeCount() != 1) return L"no alternative";
  XDocFieldAlternative* alternative = field->GetAlternative(0);
  for (unsigned i = 0; i < alternative->GetSubFieldCount(); ++i) {
    XDocSubField* s = alternative->GetSubField(i);
    written += s->GetName() + L"=" + s->GetText() + L"@" + std::to_wstring(s->GetConfidence()) + L";";
  }
  return written;
}

// A road of a run, and what it answers (a single-zone test's text and
// confidence).
struct Answer {
  std::wstring text;
  double confidence = -1;
};

struct Road {
  const char* name;
  const wchar_t* testedZone;  // null: a locate run of the whole form
};

void Drive(const Road& road, RunObjects& run, Answer& answer) {
  if (road.testedZone == nullptr) {
    run.locator->Locate(run.document.object, run.definition.get());
    return;
  }
  run.locator->TestSingleZone(run.document.object, nullptr, run.locator->GetZones()->GetItemByName(road.testedZone),
                              answer.text, answer.confidence, nullptr, 0);
}

// What a road wrote: the result field's sub-fields, or the test's answer.
std::wstring Written(const Road& road, RunObjects& run, const Answer& answer) {
  return road.testedZone == nullptr ? Written(run) : answer.text + L"@" + std::to_wstring(answer.confidence);
}

// Test names and messages show the road by its name.
void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

const Road kRoads[] = {
    {"Locate", nullptr},
    {"TestOfAZone", L"Amount"},
    {"TestOfAGroupMember", L"Box2"},
};

// One run of the road on fresh objects with the n-th allocation failing;
// answers whether it completed. The reference counts of the objects the
// host holds are the same before and after, and the run that no failure
// reaches writes what an undisturbed run writes (a run that meets a failure
// the locator survives by design, a registration or a recognition that
// fails, may complete with less).
bool RunOnce(const Material& material, const Road& road, uint64_t n, const std::wstring& undisturbed) {
  RunObjects run(material);
  const std::vector<int32_t> before = run.Counts(material);
  Answer answer;
  try {
    tarn::testing::FailingAllocation failing(n);
    Drive(road, run, answer);
  } catch (...) {
    EXPECT_EQ(run.Counts(material), before) << "allocation " << n;
    return false;
  }
  EXPECT_EQ(run.Counts(material), before) << "allocation " << n;
  if (!tarn::testing::AllocationFailureFired()) {
    EXPECT_EQ(Written(road, run, answer), undisturbed);
  }
  return true;
}

class AllocationFailure : public ::testing::TestWithParam<Road> {};

TEST_P(AllocationFailure, ARunThatRunsOutOfMemoryGivesBackEverythingItMade) {
  const Road& road = GetParam();
  Material material;
  std::wstring undisturbed;
  {
    // A first run makes what a process keeps once made (string tables,
    // registries), so that every later run starts from the same place; it
    // also tells what a run that completes writes.
    RunObjects warmUp(material);
    Answer answer;
    Drive(road, warmUp, answer);
    undisturbed = Written(road, warmUp, answer);
  }
  const tarn::testing::FailureSweep sweep = tarn::testing::SweepAllocationFailures(
      [&](uint64_t n) { return RunOnce(material, road, n, undisturbed); }, kMaxRuns);
  EXPECT_TRUE(tarn::testing::SweptCleanly(sweep, kLeastAllocations));
  RecordProperty("allocations", std::to_string(sweep.failedRuns));
}

INSTANTIATE_TEST_SUITE_P(Roads, AllocationFailure, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

}  // namespace
