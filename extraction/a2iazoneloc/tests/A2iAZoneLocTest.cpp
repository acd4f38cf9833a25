// The A2iA zone locator as the host sees it: its factory, its texts and
// Guid, and a definition that saves its table file beside the stream and
// loads back whole; bad streams and table files refused without losing the
// definition or table file that was there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include "tarn/A2iAZoneLoc.h"
#include "tarn/A2iAZoneLocFactory.h"
#include "tarn/ClassNode.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/StreamHelper.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

namespace fs = std::filesystem;

// A project in a fresh folder and a locator of it.
struct Fixture {
  Fixture() : project(Project::Create()), locator(A2iAZoneLoc::Create()) {
    project->SetProjectPath(tarn::platform::FromNativePath(folder.path().string()));
    locator->SetProject(project);
    locator->GetA2iATable()->SetFileName(locator->GetA2iATableFileName());
  }
  ~Fixture() {
    locator->Release();
    project->Release();
  }
  A2iAZoneLocZone* AddZone(const std::wstring& name, double left) {
    A2iAZoneLocZones* zones = locator->GetZones();
    A2iAZoneLocZone* zone = A2iAZoneLocZone::Create(nullptr);
    zone->SetId(zones->GetNextId(true));
    zone->SetNameDirect(name);
    zone->SetPageNr(0);
    zone->SetLeft(left);
    zone->SetTop(20);
    zone->SetWidth(30.5);
    zone->SetHeight(5);
    zones->AppendItem(zone);
    zone->Release();
    zone->SetA2iATable(locator->GetA2iATable());
    return zone;
  }
  void AddSubfieldMappedTo(const std::wstring& name, int32_t zoneId) {
    A2iAZoneLocSubfield* sub = A2iAZoneLocSubfield::Create();
    sub->SetId(locator->GetSubfields()->GetNextId(true));
    sub->SetName(name);
    sub->SetResultType(1);
    sub->SetDelimiter(L";");
    locator->GetSubfields()->AppendItem(sub);
    A2iAZoneLocMapping* mapping = A2iAZoneLocMapping::Create();
    mapping->SetZoneId(zoneId);
    mapping->SetSubfieldId(sub->GetId());
    locator->GetMappings()->AppendItem(mapping);
    mapping->Release();
    sub->Release();
  }
  std::string Saved() {
    std::stringstream stream;
    EXPECT_TRUE(locator->Save(&stream));
    return stream.str();
  }
  fs::path Native(const std::wstring& path) const { return tarn::platform::ToNativePath(path); }
  // Exports into the folder, with a reference sample of the root class.
  void ExportWithSample(const std::wstring& target, std::ostream& stream) {
    fs::create_directories(Native(project->GetProjectPath() + L"\\Samples"));
    std::ofstream(Native(project->GetProjectPath() + L"\\Samples\\Sample0.xdc")) << "x";
    ASSERT_TRUE(locator->Export(&stream, target));
  }
  // The files of the locator's data folder.
  std::vector<std::string> DataFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Native(locator->GetA2iAPathName())))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  tarn::testing::TempFolder folder;
  Project* project;
  A2iAZoneLoc* locator;
};

// A locator with the zone "Amount", exported with a reference sample of the
// root class into a folder of its own.
struct ExportedFixture : Fixture {
  ExportedFixture() {
    AddZone(L"Amount", 10);
    ExportWithSample(exportFolder, out);
  }
  tarn::testing::TempFolder exported;
  const std::wstring exportFolder = tarn::platform::FromNativePath(exported.path().string());
  std::ostringstream out;
};

TEST(A2iAZoneLoc, FactoryRegistersTheMethodByItsName) {
  RegisterA2iAZoneLoc();
  ExtractionMethodFactoryPlatform& platform = ExtractionMethodFactoryPlatform::GetFactoryPlatform();
  const ExtractionMethodFactory* factory = platform.GetFactoryByName(L"A2iAZone");
  ASSERT_NE(factory, nullptr);
  ExtractionMethod* method = factory->CreateExtractionMethod();
  EXPECT_EQ(method->GetName(), L"A2iAZone");
  EXPECT_EQ(method->GetDisplayName(), L"A2iA Zone Locator");
  EXPECT_EQ(method->GetDescription(), L"Locates zones on a document.");
  EXPECT_EQ(factory->GetDisplayName(), L"A2iA Zone Locator");
  EXPECT_TRUE(method->CanLocate());
  EXPECT_FALSE(method->CanExtract());
  EXPECT_TRUE(method->SupportCharacterInfo());
  method->Release();
  UnregisterA2iAZoneLoc();
  EXPECT_EQ(platform.GetFactoryByName(L"A2iAZone"), nullptr);
}

TEST(A2iAZoneLoc, GuidsAreFreshUpperCaseHexWithoutLeadingZeros) {
  std::wstring previous;
  for (int i = 0; i < 50; ++i) {
    const std::wstring guid = A2iAZoneLoc::NewGuid();
    EXPECT_NE(guid, previous);
    EXPECT_EQ(std::count(guid.begin(), guid.end(), L'-'), 4) << guid;
    EXPECT_EQ(guid.find_first_not_of(L"0123456789ABCDEF-"), std::wstring::npos) << guid;
    previous = guid;
  }
}

TEST(A2iAZoneLoc, DataFolderNamesFollowTheGuid) {
  Fixture f;
  f.locator->SetGuid(L"AB-1-2-34-56789A");
  const std::wstring base = f.project->GetProjectPath() + L"\\Data\\A2iA_AB-1-2-34-56789A\\";
  EXPECT_EQ(f.locator->GetA2iAPathName(), base);
  EXPECT_EQ(f.locator->GetA2iATableFileName(), base + L"A2iAZoneLocator.tbl");
  EXPECT_EQ(f.locator->GetA2iATableSavepointName(), base + L"A2iAZoneLocator.tbl.savepoint");
  const std::wstring temp = f.locator->GetA2iATableTempName();
  EXPECT_EQ(temp.rfind(base, 0), 0u);
  EXPECT_EQ(temp.substr(temp.size() - 4), L".tbl");
  EXPECT_NE(temp, f.locator->GetA2iATableTempName());
}

TEST(A2iAZoneLoc, SetupLocatorDefNamesTheSubfieldsInOrder) {
  Fixture f;
  A2iAZoneLocZone* zone = f.AddZone(L"Amount", 10);
  f.AddSubfieldMappedTo(L"First", zone->GetId());
  f.AddSubfieldMappedTo(L"Second", zone->GetId());
  LocatorDef* definition = LocatorDef::Create(L"A2iA");
  f.locator->SetupLocatorDef(definition);
  ASSERT_EQ(definition->GetSubFieldCount(), 2u);
  EXPECT_EQ(definition->GetSubFieldName(0), L"First");
  EXPECT_EQ(definition->GetSubFieldName(1), L"Second");
  delete definition;
}

TEST(A2iAZoneLoc, DefinitionAndTableRoundTrip) {
  Fixture f;
  f.locator->SetRegType(2);
  f.locator->SetRegLocalMatch(false);
  A2iAZoneLocZone* amount = f.AddZone(L"Amount", 10);
  A2iAZoneLocZone* date = f.AddZone(L"Date", 60.25);
  f.AddSubfieldMappedTo(L"Total", amount->GetId());
  f.AddSubfieldMappedTo(L"When", date->GetId());
  const std::wstring table = f.locator->GetA2iATable()->GetContent();
  const std::string bytes = f.Saved();
  // The table file and its savepoint, and nothing else, in the data folder.
  EXPECT_EQ(f.DataFiles(), (std::vector<std::string>{"A2iAZoneLocator.tbl", "A2iAZoneLocator.tbl.savepoint"}));

  A2iAZoneLoc* loaded = A2iAZoneLoc::Create();
  loaded->SetProject(f.project);
  std::istringstream in(bytes);
  ASSERT_TRUE(loaded->Load(&in));
  EXPECT_EQ(loaded->GetGuid(), f.locator->GetGuid());
  EXPECT_EQ(loaded->GetRegType(), 2);
  EXPECT_FALSE(loaded->GetRegLocalMatch());
  EXPECT_EQ(loaded->GetReader(), kA2iAFieldReader);
  ASSERT_EQ(loaded->GetZones()->GetCount(), 2u);
  EXPECT_EQ(loaded->GetZones()->GetItem(1)->GetName(), L"Date");
  EXPECT_DOUBLE_EQ(loaded->GetZones()->GetItem(1)->GetLeft(), 60.25);
  EXPECT_EQ(loaded->GetZones()->GetItem(1)->GetA2iATable(), loaded->GetA2iATable());
  EXPECT_EQ(loaded->GetSubfields()->GetCount(), 2u);
  EXPECT_EQ(loaded->GetMappings()->GetCount(), 2u);
  EXPECT_EQ(loaded->GetA2iATable()->GetContent(), table);
  EXPECT_EQ(loaded->GetA2iATable()->GetFileName(), f.locator->GetA2iATableFileName());
  // Saving the loaded definition again gives the same bytes.
  std::ostringstream again;
  ASSERT_TRUE(loaded->Save(&again));
  EXPECT_EQ(again.str(), bytes);
  loaded->Release();
}

// Save gathers a file that the table names into the data folder and
// stores its name there, so the project carries it.
TEST(A2iAZoneLoc, SaveGathersTheFilesTheTableNames) {
  Fixture f;
  const fs::path outside = f.folder.File("logo.tif");
  std::ofstream(outside, std::ios::binary) << "logo";
  const std::wstring field = L"MaskTable.defaultDefinition.doc.documentTypeInfo.CaseCustom.custom.fields[1]";
  f.AddZone(L"Logo", 10);
  f.locator->GetA2iATable()->SetValue(L"fileName", tarn::platform::FromNativePath(outside.string()), field);
  f.Saved();
  EXPECT_EQ(f.DataFiles(),
            (std::vector<std::string>{"A2iAZoneLocator.tbl", "A2iAZoneLocator.tbl.savepoint", "logo.tif"}));
  std::ifstream in(f.Native(f.locator->GetA2iATableFileName()), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("fileName = logo.tif\r\n"), std::string::npos);
}

// What the host's editor calls besides the extraction interface.
TEST(A2iAZoneLoc, EditorMembers) {
  Fixture f;
  std::wstring result = L"kept";
  for (const eCommandName command : {CMD_LocatorRenamed, CMD_LocatorDeleted, CMD_IsRecogProfileUsed})
    EXPECT_FALSE(f.locator->Command(command, L"A2iA", L"Other", result));
  EXPECT_EQ(result, L"kept");

  try {
    A2iAZoneLoc::ThrowException(static_cast<int32_t>(0x80004005u));
    ADD_FAILURE() << "no exception";
  } catch (const LocatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 17);
    EXPECT_EQ(e.GetMessageText().rfind(L"A2iA Zone Locator: Recognize failed with error 0x80004005", 0), 0u)
        << std::string(e.GetMessageText().begin(), e.GetMessageText().end());
  }

  const std::wstring image = tarn::platform::FromNativePath(f.folder.File("none.tif").string());
  f.locator->SetA2iATableImageFileName(image);
  EXPECT_EQ(f.locator->GetA2iATable()->GetValue(L"imageName", L"MaskTable.defaultDefinition"), image);
}

// A cheque definition without sub-fields: format 100 completes the 20
// predefined cheque sub-fields on loading, format 101 takes the lists as
// they are.
TEST(A2iAZoneLoc, OlderFormatCompletesThePredefinedSubfields) {
  Fixture f;
  f.locator->SetReader(kA2iACheckReader);
  ASSERT_EQ(f.locator->GetSubfields()->GetCount(), 20u);
  f.locator->GetSubfields()->Clear();
  const std::string saved = f.Saved();
  for (int32_t format : {100, 101}) {
    SCOPED_TRACE(format);
    std::ostringstream header;
    StreamHelper::WriteLong(&header, format);
    std::string bytes = saved;
    bytes.replace(0, header.str().size(), header.str());
    A2iAZoneLoc* loaded = A2iAZoneLoc::Create();
    loaded->SetProject(f.project);
    std::istringstream in(bytes);
    ASSERT_TRUE(loaded->Load(&in));
    EXPECT_EQ(loaded->GetReader(), kA2iACheckReader);
    EXPECT_EQ(loaded->GetSubfields()->GetCount(), format == 100 ? 20u : 0u);
    if (format == 100) {
      EXPECT_EQ(loaded->GetSubfields()->GetItem(0)->GetName(), L"CheckAmount");
    }
    loaded->Release();
  }
}

TEST(A2iAZoneLoc, LoadRestoresTheTableFromItsSavepoint) {
  Fixture f;
  f.AddZone(L"Amount", 10);
  const std::wstring table = f.locator->GetA2iATable()->GetContent();
  const std::string bytes = f.Saved();
  // An edit of the table file that was never saved: the savepoint wins.
  std::ofstream(f.Native(f.locator->GetA2iATableFileName()), std::ios::binary) << "[broken";
  std::istringstream in(bytes);
  ASSERT_TRUE(f.locator->Load(&in));
  EXPECT_EQ(f.locator->GetA2iATable()->GetContent(), table);
  EXPECT_FALSE(fs::exists(f.Native(f.locator->GetA2iATableSavepointName())));
}

TEST(A2iAZoneLoc, DiffTakesBackAnEditedTableFile) {
  Fixture f;
  A2iAZoneLocZone* zone = f.AddZone(L"Amount", 10);
  f.locator->A2iAFlush();
  A2iATable* table = f.locator->GetA2iATable();
  // Move the zone in the file's own text and take it back.
  std::wstring text = table->GetContent();
  const std::wstring boxKey = L"[MaskTable.defaultDefinition.doc.documentTypeInfo.Case" + table->GetDocTypeName() +
                              L".custom.fields[1].box]";
  ASSERT_NE(text.find(boxKey), std::wstring::npos);
  A2iATable* edited = table->Clone();
  edited->SetValues(L"Amount", 42, 20, 30.5, 5);
  std::ofstream(f.Native(f.locator->GetA2iATableFileName()), std::ios::binary)
      << A2iATable::TarnToString(edited->GetContent());
  edited->Release();
  std::wstring message;
  ASSERT_TRUE(f.locator->A2iADiff(message)) << message;
  EXPECT_DOUBLE_EQ(zone->GetLeft(), 42);
}

// Export writes the definition and copies the data folder and samples;
// Import into another project puts the table into a data folder of a new
// Guid and loads the definition from there.
TEST(A2iAZoneLoc, ExportAndImportCarryTheTable) {
  ExportedFixture f;
  const std::wstring& folder = f.exportFolder;
  const std::ostringstream& out = f.out;
  EXPECT_TRUE(fs::exists(f.exported.File("Data/A2iAZoneLocator.tbl")));
  EXPECT_TRUE(fs::exists(f.exported.File("Samples/Sample0.xdc")));

  Fixture g;
  std::istringstream in(out.str());
  ASSERT_TRUE(g.locator->Import(&in, folder));
  EXPECT_NE(g.locator->GetGuid(), f.locator->GetGuid());
  EXPECT_TRUE(fs::exists(g.Native(g.locator->GetA2iATableFileName())));
  EXPECT_EQ(g.locator->GetA2iATable()->GetContent(), f.locator->GetA2iATable()->GetContent());
  ASSERT_EQ(g.locator->GetZones()->GetCount(), 1u);
  EXPECT_EQ(g.locator->GetZones()->GetItem(0)->GetName(), L"Amount");
}

// The start of a definition stream with the stored Guid, cut before its
// Reader.
std::string StreamHead(const std::wstring& guid) {
  std::ostringstream s;
  StreamHelper::WriteLong(&s, 101);
  StreamHelper::WriteLong(&s, 1);
  StreamHelper::WriteBool(&s, true);
  StreamHelper::WriteString(&s, guid);
  return s.str();
}

// A refused import leaves the locator and its files as they were: without
// a folder the locator keeps its own Guid, so that its next save writes its
// own data folder (not "Data\A2iA_") and the saved definition loads back;
// with a folder the data folder made for the import goes again.
TEST(A2iAZoneLoc, RefusedImportKeepsTheLocatorAndItsFiles) {
  ExportedFixture f;
  const std::wstring& folder = f.exportFolder;
  const std::wstring guid = f.locator->GetGuid();
  const std::wstring table = f.locator->GetA2iATable()->GetContent();
  const fs::path data = f.Native(f.project->GetProjectPath() + L"\\Data");

  struct Case {
    const char* name;
    std::wstring storedGuid, folder;
  };
  const Case cases[] = {{"Guid that leaves the Data folder", L"1\\..\\..\\Elsewhere", L""},
                        {"Guid without a table file", L"1-2-3-45-6789AB", L""},
                        {"stream cut before its Reader, from a folder", guid, folder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(StreamHead(c.storedGuid));
    EXPECT_THROW(f.locator->Import(&in, c.folder), BaseException);
    EXPECT_EQ(f.locator->GetGuid(), guid);
    EXPECT_EQ(f.locator->GetA2iATable()->GetContent(), table);
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(data)) folders.push_back(entry.path().filename().string());
    EXPECT_EQ(folders, std::vector<std::string>{"A2iA_" + tarn::platform::ToUtf8(guid)});
  }
  const std::string saved = f.Saved();
  EXPECT_FALSE(fs::exists(data / "A2iA_"));
  Fixture g;
  g.locator->SetProject(f.project);
  std::istringstream in(saved);
  ASSERT_TRUE(g.locator->Load(&in));
  ASSERT_EQ(g.locator->GetZones()->GetCount(), 1u);
  EXPECT_EQ(g.locator->GetZones()->GetItem(0)->GetName(), L"Amount");
}

// A class name becomes a sample folder only when it names one folder: other
// names give no reference document, and export and import refuse them
// before a file is copied.
TEST(A2iAZoneLoc, ClassNamesThatAreNoFolderNamesAreRefused) {
  for (const wchar_t* name : {L"..\\..\\..", L"..", L"a/b", L"C:", L"tab\there", L"."}) {
    SCOPED_TRACE(tarn::platform::ToUtf8(name));
    Fixture f;
    ClassNode* root = ClassNode::Create(0, L"Root", f.project);
    root->AddChild(ClassNode::Create(5, name, f.project));
    f.project->SetRootClass(root);
    f.locator->SetClassId(5);
    f.AddZone(L"Amount", 10);
    tarn::testing::TempFolder exported;
    const std::wstring folder = tarn::platform::FromNativePath(exported.path().string());
    fs::create_directories(exported.path() / "Data");
    fs::create_directories(exported.path() / "Samples");
    std::ofstream(exported.File("Samples/Sample0.xdc")) << "x";
    EXPECT_FALSE(f.locator->CheckXDocRef());
    std::ostringstream out;
    EXPECT_THROW(f.locator->Export(&out, folder), FileIOException);
    std::istringstream in(f.Saved());
    try {
      f.locator->Import(&in, folder);
      ADD_FAILURE() << "import";
    } catch (const FileIOException& e) {
      EXPECT_EQ(e.GetErrorId(), 2002);
    }
    // Nothing was copied: no sample anywhere above the project.
    for (fs::path up = f.folder.path(); up.has_relative_path() && up != up.parent_path(); up = up.parent_path())
      EXPECT_FALSE(fs::exists(up / "Sample0.xdc")) << up;
    EXPECT_FALSE(fs::exists(f.folder.path() / "Samples"));
  }
}

// A stream whose parts are refused: each throws its code, and the locator
// keeps the definition it had.
// The best rule: the results of zones mapped into one sub-field arrive in
// zone order; a later one replaces the held result, box and page only when
// its confidence is higher by more than 1e-6, so of equal confidences the
// first stays.
TEST(A2iAZoneLoc, BestRuleKeepsTheFirstOfEqualConfidences) {
  struct Result {
    const wchar_t* text;
    double confidence;
  };
  struct Case {
    const char* name;
    std::vector<Result> results;
    size_t winner;
  };
  const Case cases[] = {
      {"two equal", {{L"first", 0.5}, {L"second", 0.5}}, 0},
      {"three equal", {{L"a", 0.8}, {L"b", 0.8}, {L"c", 0.8}}, 0},
      {"higher by less than 1e-6", {{L"first", 0.5}, {L"second", 0.5 + 5e-7}}, 0},
      {"higher", {{L"first", 0.5}, {L"second", 0.6}}, 1},
      {"lower then equal to the best", {{L"a", 0.7}, {L"b", 0.6}, {L"c", 0.7}}, 0},
      {"equal zeros then higher", {{L"a", 0.0}, {L"b", 0.0}, {L"c", 0.25}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    A2iAZoneLocSubfield* sub = A2iAZoneLocSubfield::Create();
    sub->SetId(f.locator->GetSubfields()->GetNextId(true));
    sub->SetName(L"Best");
    sub->SetResultType(0);
    f.locator->GetSubfields()->AppendItem(sub);
    sub->Release();
    std::map<int32_t, XDocSubField*> subfields;
    std::map<int32_t, int32_t> counts;
    for (size_t i = 0; i < c.results.size(); ++i) {
      A2iAZoneLocZone* zone = f.AddZone(L"Z" + std::to_wstring(i), 10);
      A2iAZoneLocMapping* mapping = A2iAZoneLocMapping::Create();
      mapping->SetZoneId(zone->GetId());
      mapping->SetSubfieldId(sub->GetId());
      f.locator->GetMappings()->AppendItem(mapping);
      mapping->Release();
      const int32_t n = static_cast<int32_t>(i);
      f.locator->SaveResultToMappedSubfields(zone, n, 100 * n, 10 * n, 50 + n, 20 + n, c.results[i].text,
                                             c.results[i].confidence, nullptr, subfields, counts);
    }
    ASSERT_EQ(subfields.size(), 1u);
    XDocSubField* held = subfields.begin()->second;
    const int32_t w = static_cast<int32_t>(c.winner);
    EXPECT_EQ(held->GetText(), c.results[c.winner].text);
    EXPECT_DOUBLE_EQ(held->GetConfidence(), c.results[c.winner].confidence);
    EXPECT_EQ(held->GetPageNr(), w);
    EXPECT_EQ(held->GetLeft(), 100 * w);
    EXPECT_EQ(held->GetTop(), 10 * w);
    EXPECT_EQ(held->GetWidth(), 50 + w);
    EXPECT_EQ(held->GetHeight(), 20 + w);
    EXPECT_EQ(counts[sub->GetId()], static_cast<int32_t>(c.results.size()));
    for (auto& entry : subfields) entry.second->Release();
  }
}

TEST(A2iAZoneLoc, BadDefinitionsAreRefusedAndKeepTheDefinition) {
  Fixture f;
  f.AddZone(L"Amount", 10);
  const std::string good = f.Saved();

  struct Case {
    const char* name;
    int32_t code;
    std::function<std::string()> make;
  };
  const std::vector<Case> cases = {
      {"zone record of version 3", 305,
       [&] {
         std::ostringstream s;
         StreamHelper::WriteLong(&s, 101);
         StreamHelper::WriteLong(&s, 1);
         StreamHelper::WriteBool(&s, true);
         StreamHelper::WriteString(&s, f.locator->GetGuid());
         StreamHelper::WriteLong(&s, 1);
         StreamHelper::WriteLong(&s, 1);  // zone list version
         StreamHelper::WriteLong(&s, 1);  // next id
         StreamHelper::WriteLong(&s, 1);  // count
         StreamHelper::WriteLong(&s, 3);  // record version
         return s.str();
       }},
      {"table file of another Guid missing", 3,
       [&] {
         std::ostringstream s;
         StreamHelper::WriteLong(&s, 101);
         StreamHelper::WriteLong(&s, 1);
         StreamHelper::WriteBool(&s, true);
         StreamHelper::WriteString(&s, L"1-2-3-45-6789AB");
         return s.str();
       }},
      {"Guid that leaves the Data folder", 3,
       [&] {
         std::ostringstream s;
         StreamHelper::WriteLong(&s, 101);
         StreamHelper::WriteLong(&s, 1);
         StreamHelper::WriteBool(&s, true);
         StreamHelper::WriteString(&s, L"1\\..\\..\\Elsewhere");
         return s.str();
       }},
      {"stream of another Guid cut before its Reader", 2004,
       [&] {
         // That Guid's table file exists, so only the cut refuses the stream.
         const std::wstring other = f.project->GetProjectPath() + L"\\Data\\A2iA_7-8-9-AB-CDEF01";
         fs::create_directories(f.Native(other));
         std::ofstream(f.Native(other + L"\\A2iAZoneLocator.tbl"), std::ios::binary) << "[MaskTable]\r\n";
         std::ostringstream s;
         StreamHelper::WriteLong(&s, 101);
         StreamHelper::WriteLong(&s, 1);
         StreamHelper::WriteBool(&s, true);
         StreamHelper::WriteString(&s, L"7-8-9-AB-CDEF01");
         return s.str();
       }},
  };
  const std::wstring table = f.locator->GetA2iATable()->GetContent();
  const std::wstring guid = f.locator->GetGuid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.make());
    try {
      f.locator->Load(&in);
      ADD_FAILURE() << "no exception";
    } catch (const BaseException& e) {
      EXPECT_EQ(e.GetErrorId(), c.code);
    }
    EXPECT_EQ(f.locator->GetGuid(), guid);
    EXPECT_EQ(f.locator->GetA2iATable()->GetContent(), table);
    ASSERT_EQ(f.locator->GetZones()->GetCount(), 1u);
    EXPECT_EQ(f.locator->GetZones()->GetItem(0)->GetName(), L"Amount");
  }
  // The table file on disk is the one saved.
  std::istringstream in(good);
  ASSERT_TRUE(f.locator->Load(&in));
  EXPECT_EQ(f.locator->GetA2iATable()->GetContent(), table);
}

TEST(A2iAZoneLoc, CorruptTableTextIsReportedAs307) {
  Fixture f;
  f.AddZone(L"Amount", 10);
  const std::string bytes = f.Saved();
  const std::wstring table = f.locator->GetA2iATable()->GetContent();
  fs::remove(f.Native(f.locator->GetA2iATableSavepointName()));
  std::ofstream(f.Native(f.locator->GetA2iATableFileName()), std::ios::binary) << "[never closed\r\nkey\r\n";
  std::istringstream in(bytes);
  try {
    f.locator->Load(&in);
    ADD_FAILURE() << "no exception";
  } catch (const LocatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 307);
    EXPECT_EQ(e.GetMessageText(), L"Corrupt TBL string.");
  }
  EXPECT_EQ(f.locator->GetZones()->GetCount(), 1u);
  EXPECT_EQ(f.locator->GetA2iATable()->GetContent(), table);
}

TEST(A2iAZoneLoc, ValidationAndLocateNeedTheReferenceDocument) {
  Fixture f;
  std::wstring message;
  eWarningType level{};
  EXPECT_FALSE(f.locator->ValidateDefinition(message, level));
  EXPECT_EQ(message, L"No reference image set.");
  XDocument* document = XDocument::Create();
  try {
    f.locator->Locate(document, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const LocatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 307);
    EXPECT_EQ(e.GetMessageText(), L"No reference image set.");
  }
  document->Release();
  A2iAZoneLoc* alone = A2iAZoneLoc::Create();
  EXPECT_THROW(alone->CheckXDocRef(), BaseException);
  alone->Release();
}

}  // namespace
}  // namespace Tarn
