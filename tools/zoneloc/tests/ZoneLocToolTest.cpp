// The zoneloc tool on projects that the test builds: show prints the
// definition as JSON, export and import move a locator with its profiles
// and samples into another project, failures print the system's error text
// and exit non-zero.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AdvZoneLocTestSupport.h"
#include "ToolRun.h"
#include <cmath>
#include <sstream>

#include "tarn/AdvZoneLocModel.h"
#include "tarn/ClassNode.h"
#include "tarn/Image.h"
#include "tarn/Project.h"
#include "tarn/testing/Pages.h"
#include "tarn/LocatorDef.h"
#include "tarn/RecogProfiles.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace Tarn;
using advzoneloc_test::ProjectRef;
namespace fs = std::filesystem;

using tarn::tools::testing::ReadFile;
using tarn::tools::testing::ToolRun;
using tarn::tools::testing::WriteFile;

// Fixture whose tests write projects into a fresh temporary folder, run the real zoneloc program
// on them as a separate process, and judge it by exit code, printed text and the files it leaves.
// Nothing is shared in memory with the tool, so a project has to be saved before a command can see
// it.
class ZoneLocTool : public ::testing::Test {
 protected:
  // The arguments go into the command line exactly as given, after one space. Callers therefore
  // wrap each path in Quoted() and write option names and separators themselves.
  ToolRun Tool(const std::string& arguments) {
    return tarn::tools::testing::RunCommand(std::string(ZONELOC_TOOL) + " " + arguments, temp.path());
  }

  // Single quotes keep spaces and other shell characters in the path literal. The path itself must
  // hold no single quote, as nothing is escaped here.
  std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

  // Root / Invoices (1) / Credit (2); with a locator "Zones" in Credit.
  std::wstring BuildProject(const fs::path& folder, bool withLocator) {
    // Returns the Guid of the locator it made, or an empty string when withLocator is false. The
    // class ids 0, 1 and 2 matter: the locator is given class id 2, and the export test looks
    // Credit up by that number after reloading.
    ProjectRef project;
    ClassNode* root = ClassNode::Create(0, L"Root", project.project);
    ClassNode* invoices = ClassNode::Create(1, L"Invoices", project.project);
    ClassNode* credit = ClassNode::Create(2, L"Credit", project.project);
    std::wstring guid;
    if (withLocator) {
      const int32_t ocr = advzoneloc_test::AddFrProfile(project.project, L"Machine", false);
      // The OCR profile is reachable only as the project default, because its id is not handed to
      // FillDefinition as the other two are.
      project->GetRecogProfiles()->SetDefaultProfileIdZrOcr(ocr);
      const int32_t omr = advzoneloc_test::AddOmrProfile(project.project, L"Boxes", 250);
      const int32_t cleanup = advzoneloc_test::AddCleanupProfile(project.project, L"Plain", false);
      LocatorDef* def = LocatorDef::Create(L"Zones");
      AdvZoneLoc* locator = AdvZoneLoc::Create();
      locator->SetProject(project.project);
      locator->SetClassId(2);
      locator->SetLocatorDef(def);
      advzoneloc_test::FillDefinition(locator, omr, cleanup);
      // Needs the zones that FillDefinition creates. The quotes in the name make the JSON output
      // prove its escaping and the export stream prove that it carries them unchanged.
      locator->GetZones()->GetItem(0)->SetName(L"Amount \"net\"");
      locator->SetupLocatorDef(def);
      def->SetLocatorMethod(locator, L"AdvZone");
      // The Guid is copied out while this function still holds its own reference to the locator,
      // which the next line gives up.
      guid = locator->GetGuid();
      locator->Release();
      credit->AddLocator(def);
    }
    invoices->AddChild(credit);
    root->AddChild(invoices);
    project->SetRootClass(root);
    // Save writes Project.xml into the folder. The tests pass either the folder or that file to
    // the tool.
    project->Save(advzoneloc_test::SystemPath(folder.string()));
    return guid;
  }

  // Members are built in this order and destroyed in reverse, so the registrations exist before
  // the temporary folder is made and outlast its removal.
  advzoneloc_test::Registrations registrations;
  tarn::testing::TempFolder temp;
};

TEST_F(ZoneLocTool, ShowPrintsTheDefinitionAsJson) {
  const std::wstring guid = BuildProject(temp.path() / "A", true);
  const ToolRun run = Tool("show " + Quoted(temp.path() / "A") + " Zones --class Invoices/Credit");
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string& json = run.out;
  // Each fragment is looked for on its own anywhere in the output, so a match says nothing about
  // position; the comparisons further down cover the order. Building the Guid's narrow string
  // character by character is enough for plain ASCII text.
  const std::string expected[] = {
      "\"Guid\": \"" + std::string(guid.begin(), guid.end()) + "\"",
      "\"RegModes\": 3", "\"RegMinConfImage\": 0.7", "\"RegLocalImage\": true", "\"RegMetaMode\": 1",
      "\"Zones\": [", "\"Name\": \"Amount \\\"net\\\"\"", "\"Rotation\": 1", "\"RecogProfileId\": -2",
      "\"BlankoutRegions\": [", "\"Height\": 4.5", "\"UsePDFTextIfAvailable\": false",
      "\"Subfields\": [", "\"Delimiter\": \";\"", "\"Mappings\": [", "\"SubfieldId\": 1",
      "\"AnchorZones\": [", "\"Keyword\": \"Invoice\"", "\"ReferenceOffsetX\": 4", "\"ReferenceOffsetY\": 10",
      "\"Invalid\": false", "\"AnchorMappings\": [", "\"AnchorZoneId\": 0"};
  for (const std::string& part : expected) EXPECT_NE(json.find(part), std::string::npos) << part;
  // The settings come first and in their order, the lists after them.
  EXPECT_LT(json.find("\"Guid\""), json.find("\"RegModes\""));
  // find returns npos, the largest size_t, for a missing key, so a missing left-hand key fails the
  // comparison. A missing right-hand key would not, but the right-hand keys used here are all
  // required by the list above.
  EXPECT_LT(json.find("\"RegLocalImageMaxErrors\""), json.find("\"RegMetaMode\""));
  EXPECT_LT(json.find("\"RegMetaMode\""), json.find("\"Zones\""));
  EXPECT_LT(json.find("\"Zones\""), json.find("\"Subfields\""));
  EXPECT_LT(json.find("\"Mappings\""), json.find("\"AnchorZones\""));
  EXPECT_EQ(json.front(), '{');
  // A brace directly before the final newline means the output ends with exactly one newline and
  // no blank line.
  EXPECT_EQ(json.substr(json.size() - 2), "}\n");
}

TEST_F(ZoneLocTool, ExportThenImportMovesTheLocatorAndItsSamples) {
  BuildProject(temp.path() / "A", true);
  BuildProject(temp.path() / "B", false);
  // Below Samples the folders follow the class path without the root. The content is a plain
  // marker word, so the checks below can compare the copied file as a whole.
  WriteFile(temp.path() / "A" / "Samples" / "Invoices" / "Credit" / "Sample0.xdc", "reference");
  const fs::path file = temp.File("zones.azl");
  ToolRun run = Tool("export " + Quoted(temp.path() / "A") + " Zones " + Quoted(file) + " --samples " +
                 Quoted(temp.path() / "Moved") + " --class Invoices/Credit");
  ASSERT_EQ(run.code, 0) << run.err;
  // The export drops the class path and puts the sample directly under Moved/Samples. The import
  // then files it under the path of the class named on its own command line.
  EXPECT_EQ(ReadFile(temp.path() / "Moved" / "Samples" / "Sample0.xdc"), "reference");
  // Here the project is named by its Project.xml; the other commands name the folder, so both
  // forms are exercised.
  run = Tool("import " + Quoted(temp.path() / "B" / "Project.xml") + " Zones " + Quoted(file) + " --samples " +
             Quoted(temp.path() / "Moved") + " --class Invoices/Credit");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadFile(temp.path() / "B" / "Samples" / "Invoices" / "Credit" / "Sample0.xdc"), "reference");

  // Project B is loaded again from disk, so the checks see what the import saved.
  ProjectRef moved;
  ASSERT_TRUE(moved->Load(advzoneloc_test::SystemPath((temp.path() / "B").string())));
  LocatorDef* def = moved->GetClassByID(2)->GetLocator(L"Zones");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->GetMethodName(), L"AdvZone");
  ASSERT_EQ(def->GetSubFieldCount(), 2u);
  // The cast gives null when the definition holds no method or one of another type; the assertion
  // after it stops the test before the pointer is used.
  auto* locator = dynamic_cast<AdvZoneLoc*>(def->GetLocatorMethod());
  ASSERT_NE(locator, nullptr);
  ASSERT_EQ(locator->GetZones()->GetCount(), 2u);
  EXPECT_EQ(locator->GetZones()->GetItem(0)->GetName(), L"Amount \"net\"");
  EXPECT_EQ(moved->GetRecogProfiles()->GetCount(), 2u);
  // The profile is compared by name because its id may differ between the two projects.
  EXPECT_EQ(moved->GetRecogProfiles()->GetItemById(locator->GetZones()->GetItem(0)->GetRecogProfileId())->GetName(),
            L"Machine");
  EXPECT_TRUE(locator->CheckXDocRef());

  // Shown from the target project, the moved definition has the target's
  // profile ids and its own Guid.
  run = Tool("show " + Quoted(temp.path() / "B") + " Zones --class Invoices/Credit");
  ASSERT_EQ(run.code, 0) << run.err;
  // The Guid expected here comes from the reloaded project B. The one BuildProject returned for A
  // is not kept in this test.
  EXPECT_NE(run.out.find(tarn::platform::ToUtf8(locator->GetGuid())), std::string::npos);
}

TEST_F(ZoneLocTool, FailuresPrintTheErrorAndExitNonZero) {
  BuildProject(temp.path() / "A", true);
  BuildProject(temp.path() / "B", false);
  // Taken before any command runs, so the last check can show that the refused import left the
  // project file byte for byte the same.
  const std::string before = ReadFile(temp.path() / "B" / "Project.xml");
  ToolRun run = Tool("show " + Quoted(temp.path() / "A") + " Missing --class Invoices/Credit");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("Missing"), std::string::npos);
  run = Tool("show " + Quoted(temp.path() / "A") + " Zones --class Invoices/Nowhere");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("Nowhere"), std::string::npos);
  run = Tool("show " + Quoted(temp.path() / "NoProject") + " Zones");
  EXPECT_EQ(run.code, 1);
  EXPECT_FALSE(run.err.empty());
  // An unknown command is a wrong command line and gives 2, while the failures above, met in
  // carrying out a valid command, give 1.
  run = Tool("frobnicate");
  EXPECT_EQ(run.code, 2);
  // A truncated export stream: the import refuses it and B stays as it was.
  const fs::path file = temp.File("zones.azl");
  // The export has to succeed first, so that the stream cut in half below was a complete one.
  ASSERT_EQ(Tool("export " + Quoted(temp.path() / "A") + " Zones " + Quoted(file) + " --class Invoices/Credit").code, 0);
  const std::string bytes = ReadFile(file);
  WriteFile(file, bytes.substr(0, bytes.size() / 2));
  run = Tool("import " + Quoted(temp.path() / "B") + " Zones " + Quoted(file) + " --class Invoices/Credit");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("2004"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(temp.path() / "B" / "Project.xml"), before);
}

}  // namespace

// place: a shifted, turned and speckled copy of a synthetic form puts each
// zone where the page moved, within 2 pixels, and -o writes the three
// images of each zone.
TEST_F(ZoneLocTool, PlaceShowsWhereTheZonesLanded) {
  tarn::testing::ImageRef reference;
  // A page of 210 x 297 mm at 200 dpi. The checks below turn millimetres into pixels with the same
  // resolution, as mm / 25.4 * 200.
  advzoneloc_test::MakeFormPage(reference.get(), 210, 297, 200);
  const fs::path folder = temp.path() / "P";
  const std::wstring system = advzoneloc_test::SystemPath(folder.string());
  {
    // The block ends by releasing the project. Everything the tool needs has been saved by then,
    // and it reads the definition from disk.
    Project* project = advzoneloc_test::MakeProjectWithReference(system, {reference.get()});
    LocatorDef* def = LocatorDef::Create(L"Zones");
    AdvZoneLoc* locator = AdvZoneLoc::Create();
    locator->SetProject(project);
    locator->SetLocatorDef(def);
    locator->SetRegLocalImage(false);
    // Left, top, width and height in millimetres. The same table is repeated after the block,
    // where this one is out of scope, and the two must stay equal.
    const double zones[][4] = {{25, 40, 80, 12}, {110, 150, 60, 20}};
    for (int i = 0; i < 2; ++i) {
      // The slash cannot be part of a file name; the image of this zone is expected as
      // Second_Field.tif, while the printed name keeps the slash.
      AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator, i ? L"Second/Field" : L"First", -2);
      zone->SetPageNr(0);
      zone->SetLeft(zones[i][0]);
      zone->SetTop(zones[i][1]);
      zone->SetWidth(zones[i][2]);
      zone->SetHeight(zones[i][3]);
      AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
      mapping->SetZoneId(zone->GetId());
      locator->GetMappings()->AppendItem(mapping);
      mapping->Release();
    }
    def->SetLocatorMethod(locator, L"AdvZone");
    locator->Release();
    project->GetRootClass()->AddLocator(def);
    project->Save(system);
    project->Release();
  }
  const advzoneloc_test::PageTransform transform{5, -3, 0.3, 300};
  tarn::testing::ImageRef shifted;
  advzoneloc_test::TransformPage(reference.get(), shifted.get(), transform);
  const fs::path page = temp.path() / "copy.tif";
  shifted->Save(advzoneloc_test::SystemPath(page.string()));
  fs::create_directories(temp.path() / "out");
  const ToolRun run = Tool("place " + Quoted(folder) + " Zones " + Quoted(page) + " -o " + Quoted(temp.path() / "out"));
  ASSERT_EQ(run.code, 0) << run.err;
  std::istringstream lines(run.out);
  const double zones[][4] = {{25, 40, 80, 12}, {110, 150, 60, 20}};
  const char* names[] = {"First", "Second/Field"};
  for (int i = 0; i < 2; ++i) {
    std::string name;
    int32_t left, top, width, height;
    // Reading with >> splits at white space, which works because neither zone name holds a space.
    // The height is read only to keep the stream in step with the next line.
    lines >> name >> left >> top >> width >> height;
    EXPECT_EQ(name, names[i]);
    const double l = zones[i][0] / 25.4 * 200, t = zones[i][1] / 25.4 * 200;
    double ex, ey;
    // The expected corner is the zone's corner in whole reference pixels, sent through the
    // transform that made the copy. For the first zone, 25 mm is 196.85 and becomes 197, and 40 mm
    // is 314.96 and becomes 315.
    transform.MapPoint(reference.get(), std::round(l), std::round(t), &ex, &ey);
    EXPECT_NEAR(left, ex, 2) << name;
    EXPECT_NEAR(top, ey, 2) << name;
    EXPECT_NEAR(width, zones[i][2] / 25.4 * 200, 2);
  }
  std::string word, mode, confidence;
  int page0 = -1;
  // The loop has used up one line per zone, so the page line must come next. If the output has
  // already ended, page0 keeps its -1 and the check on it fails.
  lines >> word >> page0 >> mode >> confidence;
  EXPECT_EQ(word, "page");
  EXPECT_EQ(page0, 0);
  EXPECT_EQ(mode, "1");
  for (const char* file : {"First.tif", "First.page.tif", "First.unturned.tif", "Second_Field.tif"})
    EXPECT_TRUE(fs::exists(temp.path() / "out" / file)) << file;
  // A zone name the locator does not have, and a usage error.
  EXPECT_EQ(Tool("place " + Quoted(folder) + " Zones " + Quoted(page) + " --zone Nope").code, 1);
  EXPECT_EQ(Tool("place " + Quoted(folder) + " Zones").code, 2);
  const ToolRun single = Tool("place " + Quoted(folder) + " Zones " + Quoted(page) + " --zone First");
  ASSERT_EQ(single.code, 0) << single.err;
  // rfind with position 0 can match only at the very start, so this tests that the output begins
  // with the zone's name and a tab.
  EXPECT_EQ(single.out.rfind("First\t", 0), 0u);
  EXPECT_EQ(single.out.find("Second"), std::string::npos);
}

namespace {

// locate on the README's sample project: the PDF text of the name and date
// zones, the marked box of the group, the unmapped sub-field and the
// registration confidences, in that order; -o keeps the anchors and the
// result field in the saved document.
TEST_F(ZoneLocTool, LocateReadsTheSampleProject) {
  const fs::path folder = temp.path() / "sample";
  // The sample program makes the folder itself. It is new for this test, so --overwrite is not
  // needed.
  ASSERT_EQ(std::system((std::string(ZONELOC_SAMPLE) + " " + Quoted(folder)).c_str()), 0);
  const ToolRun run = Tool("locate " + Quoted(folder / "project") + " Form " + Quoted(folder / "filled.xdc") +
                           " -o " + Quoted(folder / "located.xdc"));
  ASSERT_EQ(run.code, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream split(line);
    std::string cell;
    while (std::getline(split, cell, '\t')) cells.push_back(cell);
    // getline yields no cell after a trailing tab. The Remarks row ends with an empty text, so its
    // loop gives 7 cells; the one added here makes the 8 that are required below.
    if (!line.empty() && line.back() == '\t') cells.push_back("");
    rows.push_back(cells);
  }
  // Four sub-fields and two registration confidences. The assertion also keeps the loop below
  // within expected[], which it indexes by row number.
  ASSERT_EQ(rows.size(), 6u) << run.out;
  const struct {
    const char* name;
    const char* confidence;
    const char* text;
  } expected[] = {{"Name", "1.0000", "Ada Lovelace"},
                  {"Date", "1.0000", "12/05"},
                  {"Choice", "1.0000", "Y"},
                  {"Remarks", "0.0000", ""},
                  {"__RegistrationConfidence_0", "1.0000", nullptr},
                  {"__RegistrationConfidence_1", "1.0000", "100.00% (None)"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 8u) << i;
    EXPECT_EQ(rows[i][0], expected[i].name);
    EXPECT_EQ(rows[i][6], expected[i].confidence) << expected[i].name;
    // A null text marks the row whose wording is not compared in full; only its "(Layout)" part is
    // checked after the loop.
    if (expected[i].text != nullptr) {
      EXPECT_EQ(rows[i][7], expected[i].text);
    }
  }
  EXPECT_NE(rows[4][7].find("(Layout)"), std::string::npos);
  // The name box (14, 70) mm at 200 dpi, moved about 3 mm right and 2 mm
  // down by the scan and placed by the black square's anchor.
  EXPECT_NEAR(std::stoi(rows[0][2]), 110 + 24, 6);
  // 70 mm is 551 px and 2 mm is 16 px, so 561 to 573 passes. The turn of 0.4 degrees about the
  // page centre moves this corner roughly 2 px left and 3 px down, which the margin of 6 absorbs.
  EXPECT_NEAR(std::stoi(rows[0][3]), 551 + 16, 6);
  const std::string saved = ReadFile(folder / "located.xdc");
  // "Square" is the name of the project's anchor zone and none of the words put into filled.xdc,
  // so finding it shows that the anchor result was saved.
  EXPECT_NE(saved.find("Square"), std::string::npos);
  EXPECT_NE(saved.find("Lovelace"), std::string::npos);
}

}  // namespace

namespace {

// place on a real form: cups-filters' form_english.pdf rendered bitonal at
// 200 dpi is the reference; a copy shifted 5 mm right and 3 mm up, turned by
// 0.3 degrees and speckled puts the zones on the form's fields within 2 px.
TEST_F(ZoneLocTool, PlaceLandsZonesOnTheRenderedCupsForm) {
  const char* pdf = "/usr/share/cups/data/form_english.pdf";
  // The test depends on a file and a program of the host system, so it is skipped rather than
  // failed where either is absent.
  if (!fs::exists(pdf) || std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "form_english.pdf or pdftoppm missing";
  const fs::path stem = temp.path() / "form";
  // With -singlefile pdftoppm adds no page number, so the result is the stem plus ".png", the name
  // loaded below.
  ASSERT_EQ(std::system(("pdftoppm -mono -png -r 200 -singlefile '" + std::string(pdf) + "' '" + stem.string() + "'").c_str()), 0);
  tarn::testing::ImageRef reference;
  reference->Load(advzoneloc_test::SystemPath(stem.string() + ".png"));
  // Loading the PNG may give an image that is not binary. It is converted here, and the test goes
  // on only with a binary page.
  if (!reference->IsBinary()) reference->BinarizeWithNivra();
  ASSERT_TRUE(reference->IsBinary());
  const fs::path folder = temp.path() / "P";
  const std::wstring system = advzoneloc_test::SystemPath(folder.string());
  // Left, top, width and height in millimetres, declared outside the block because both the
  // project setup and the position checks read it.
  const double zones[][4] = {{20, 60, 80, 8}, {110, 60, 80, 8}, {20, 120, 170, 10}, {120, 250, 70, 20}};
  {
    Project* project = advzoneloc_test::MakeProjectWithReference(system, {reference.get()});
    LocatorDef* def = LocatorDef::Create(L"Zones");
    AdvZoneLoc* locator = AdvZoneLoc::Create();
    locator->SetProject(project);
    locator->SetLocatorDef(def);
    locator->SetRegLocalImage(false);
    for (int i = 0; i < 4; ++i) {
      AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator, L"Field" + std::to_wstring(i), -2);
      zone->SetPageNr(0);
      zone->SetLeft(zones[i][0]);
      zone->SetTop(zones[i][1]);
      zone->SetWidth(zones[i][2]);
      zone->SetHeight(zones[i][3]);
      AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
      mapping->SetZoneId(zone->GetId());
      locator->GetMappings()->AppendItem(mapping);
      mapping->Release();
    }
    def->SetLocatorMethod(locator, L"AdvZone");
    locator->Release();
    project->GetRootClass()->AddLocator(def);
    project->Save(system);
    project->Release();
  }
  const advzoneloc_test::PageTransform transform{5, -3, 0.3, 300};
  tarn::testing::ImageRef shifted;
  advzoneloc_test::TransformPage(reference.get(), shifted.get(), transform);
  const fs::path page = temp.path() / "copy.tif";
  shifted->Save(advzoneloc_test::SystemPath(page.string()));
  const ToolRun run = Tool("place " + Quoted(folder) + " Zones " + Quoted(page));
  ASSERT_EQ(run.code, 0) << run.err;
  std::istringstream lines(run.out);
  for (int i = 0; i < 4; ++i) {
    std::string name;
    int32_t left, top, width, height;
    lines >> name >> left >> top >> width >> height;
    double ex, ey;
    // Same rule as in the synthetic test: 20 mm is 157.48 and becomes 157, 60 mm is 472.44 and
    // becomes 472, and that whole pixel is then mapped.
    transform.MapPoint(reference.get(), std::round(zones[i][0] / 25.4 * 200), std::round(zones[i][1] / 25.4 * 200),
                       &ex, &ey);
    EXPECT_NEAR(left, ex, 2) << name << "\n" << run.out;
    EXPECT_NEAR(top, ey, 2) << name;
  }
  std::string word, mode;
  int page0 = -1;
  // Reads the page line that follows the four zone lines, as far as the mode; the rest of the line
  // is left unread.
  lines >> word >> page0 >> mode;
  EXPECT_EQ(mode, "1") << run.out;
}

}  // namespace
