// Moving a definition into another project: the export stream with its
// profile blocks, the merge of the profiles into the target project, the
// local cleanup profiles, the version gates, the sample folders, and
// refusals that leave the target as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AdvZoneLocTestSupport.h"
#include "tarn/ClassNode.h"
#include "tarn/Exceptions.h"
#include "tarn/ImageCleanupProfile.h"
#include "tarn/ImageCleanupProfiles.h"
#include "tarn/RecogProfiles.h"
#include "tarn/StreamHelper.h"
#include "tarn/ZoneRecogProfileOMR.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace Tarn;
using advzoneloc_test::LocatorRef;
using advzoneloc_test::ProjectRef;
using advzoneloc_test::StreamWriter;
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A project folder with the class tree Root / Invoices (3) / Credit (4).
void BuildClasses(Project* project, const fs::path& folder) {
  project->SetProjectPath(advzoneloc_test::SystemPath(folder.string()));
  ClassNode* root = ClassNode::Create(0, L"Root", project);
  ClassNode* invoices = ClassNode::Create(3, L"Invoices", project);
  ClassNode* credit = ClassNode::Create(4, L"Credit", project);
  invoices->AddChild(credit);
  root->AddChild(invoices);
  project->SetRootClass(root);
}

class ExportImport : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildClasses(source.project, temp.path() / "A");
    BuildClasses(target.project, temp.path() / "B");
    // Source profiles: the default OCR profile, an OMR profile, a shared
    // and a zone-private cleanup profile.
    ocr = advzoneloc_test::AddFrProfile(source.project, L"Machine", false);
    source->GetRecogProfiles()->SetDefaultProfileIdZrOcr(ocr);
    omr = advzoneloc_test::AddOmrProfile(source.project, L"Boxes", 250);
    invert = advzoneloc_test::AddCleanupProfile(source.project, L"Invert", true);
    local = advzoneloc_test::AddCleanupProfile(source.project, L"__LOCAL_PROFILE_OLD_0", false);
    exporter->SetProject(source.project);
    exporter->SetClassId(3);
    advzoneloc_test::FillDefinition(exporter.locator, omr, local);
    advzoneloc_test::AddZone(exporter.locator, L"Note", -2)->SetCleanupProfileId(invert);
    importer->SetProject(target.project);
    importer->SetClassId(4);
  }

  std::string Export(const std::wstring& folder) {
    std::ostringstream out;
    EXPECT_TRUE(exporter->Export(&out, folder));
    return out.str();
  }

  advzoneloc_test::Registrations registrations;
  tarn::testing::TempFolder temp;
  ProjectRef source;
  ProjectRef target;
  LocatorRef exporter;
  LocatorRef importer;
  int32_t ocr = 0, omr = 0, invert = 0, local = 0;
};

TEST_F(ExportImport, StreamCarriesTheDefinitionAndEachUsedProfileOnce) {
  const std::string bytes = Export(L"");
  const std::string definition = advzoneloc_test::SaveBytes(exporter.locator);
  ASSERT_EQ(bytes.compare(0, definition.size(), definition), 0);
  std::istringstream in(bytes.substr(definition.size()));
  EXPECT_EQ(StreamHelper::ReadLong(&in), 2);  // the OCR profile once for two zones, the OMR profile
  EXPECT_EQ(StreamHelper::ReadLong(&in), ocr);
  EXPECT_EQ(StreamHelper::ReadLong(&in), -1);
  EXPECT_EQ(StreamHelper::ReadLong(&in), ocr);
  std::wstring xml = StreamHelper::ReadString(&in);
  EXPECT_NE(xml.find(L"Machine"), std::wstring::npos);
  EXPECT_EQ(StreamHelper::ReadLong(&in), omr);
  StreamHelper::ReadString(&in);
  EXPECT_EQ(StreamHelper::ReadLong(&in), 2);  // local (zone 0 and the anchor), Invert
  EXPECT_EQ(StreamHelper::ReadLong(&in), local);
  StreamHelper::ReadString(&in);
  EXPECT_EQ(StreamHelper::ReadLong(&in), invert);
  StreamHelper::ReadString(&in);
  EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
}

TEST_F(ExportImport, ImportMergesProfilesIntoAnotherProject) {
  // The target holds an equal OCR profile under another id and name.
  advzoneloc_test::AddOmrProfile(target.project, L"Unrelated", 900);
  const int32_t equal = advzoneloc_test::AddFrProfile(target.project, L"Same settings", false);
  const std::wstring targetGuid = importer->GetGuid();
  std::istringstream in(Export(L""));
  ASSERT_TRUE(importer->Import(&in, L""));
  EXPECT_EQ(importer->GetGuid(), targetGuid);
  AdvZoneLocZones* zones = importer->GetZones();
  ASSERT_EQ(zones->GetCount(), 3u);
  // -2 became the id of the equal profile; nothing was imported for it.
  EXPECT_EQ(zones->GetItem(0)->GetRecogProfileId(), equal);
  EXPECT_EQ(zones->GetItem(2)->GetRecogProfileId(), equal);
  RecogProfiles* recog = target->GetRecogProfiles();
  ASSERT_EQ(recog->GetCount(), 3u);
  RecogProfile* imported = recog->GetItemById(zones->GetItem(1)->GetRecogProfileId());
  EXPECT_EQ(imported->GetName(), L"Boxes");
  EXPECT_EQ(dynamic_cast<ZoneRecogProfileOMR*>(imported)->GetMinDensityForMarkedBox(), 250);
  // Cleanup: the shared one imported, the local one imported and renamed
  // after the importing locator and its owner.
  ImageCleanupProfiles* cleanup = target->GetImageCleanupProfiles();
  ASSERT_EQ(cleanup->GetCount(), 2u);
  const int32_t localId = zones->GetItem(0)->GetCleanupProfileId();
  EXPECT_EQ(cleanup->GetItemById(zones->GetItem(2)->GetCleanupProfileId())->GetName(), L"Invert");
  EXPECT_EQ(importer->GetAnchorZones()->GetItem(0)->GetCleanupProfileId(), localId);
  EXPECT_EQ(cleanup->GetItemById(localId)->GetName(), L"__LOCAL_PROFILE_" + targetGuid + L"_0");
  EXPECT_EQ(zones->GetItem(1)->GetCleanupProfileId(), -1);

  // A second import reuses the shared profiles but imports the local one again.
  LocatorRef again;
  again->SetProject(target.project);
  std::istringstream second(Export(L""));
  ASSERT_TRUE(again->Import(&second, L""));
  EXPECT_EQ(recog->GetCount(), 3u);
  EXPECT_EQ(cleanup->GetCount(), 3u);
  EXPECT_EQ(again->GetZones()->GetItem(2)->GetCleanupProfileId(), zones->GetItem(2)->GetCleanupProfileId());
  EXPECT_NE(again->GetZones()->GetItem(0)->GetCleanupProfileId(), localId);
}

TEST_F(ExportImport, SampleFoldersMoveWithTheLocator) {
  WriteFile(temp.path() / "A" / "Samples" / "top.txt", "whole project");
  WriteFile(temp.path() / "A" / "Samples" / "Invoices" / "Sample0.xdc", "reference");
  WriteFile(temp.path() / "A" / "Samples" / "Invoices" / "BR_1.mfd", "form");
  const std::wstring exportFolder = advzoneloc_test::SystemPath((temp.path() / "Export").string());
  std::istringstream in(Export(exportFolder));
  // The class's own samples, though no lookup has run on this locator.
  EXPECT_EQ(ReadFile(temp.path() / "Export" / "Samples" / "Sample0.xdc"), "reference");
  EXPECT_FALSE(fs::exists(temp.path() / "Export" / "Samples" / "top.txt"));
  ASSERT_TRUE(importer->Import(&in, exportFolder));
  const fs::path samples = temp.path() / "B" / "Samples" / "Invoices" / "Credit";
  EXPECT_EQ(ReadFile(samples / "Sample0.xdc"), "reference");
  EXPECT_EQ(ReadFile(samples / "BR_1.mfd"), "form");
  EXPECT_TRUE(importer->CheckXDocRef());
}

TEST_F(ExportImport, FailedSampleCopies) {
  // No sample folder to copy from: the export stream is complete, the
  // answer is false.
  const std::wstring exportFolder = advzoneloc_test::SystemPath((temp.path() / "Export").string());
  std::ostringstream out;
  EXPECT_FALSE(exporter->Export(&out, exportFolder));
  EXPECT_EQ(out.str(), Export(L""));
  // The import takes the definition and profiles over, then reports the
  // failed copy.
  std::istringstream in(out.str());
  try {
    importer->Import(&in, exportFolder);
    ADD_FAILURE();
  } catch (const FileIOException& e) {
    EXPECT_EQ(e.GetErrorId(), 2002);
    EXPECT_EQ(e.GetPathname(), exportFolder);
  }
  EXPECT_EQ(importer->GetZones()->GetCount(), 3u);
  EXPECT_EQ(target->GetRecogProfiles()->GetCount(), 2u);
}

TEST_F(ExportImport, ClassNamesThatAreNoFolderNamesAreRefused) {
  for (const wchar_t* name : {L"..", L"a\\b", L"a/b", L"C:", L"tab\there", L"."}) {
    ProjectRef project;
    project->SetProjectPath(advzoneloc_test::SystemPath((temp.path() / "C").string()));
    ClassNode* root = ClassNode::Create(0, L"Root", project.project);
    root->AddChild(ClassNode::Create(5, name, project.project));
    project->SetRootClass(root);
    WriteFile(temp.path() / "Samples" / "Sample0.xdc", "outside");
    LocatorRef locator;
    locator->SetProject(project.project);
    locator->SetClassId(5);
    EXPECT_FALSE(locator->CheckXDocRef());
    EXPECT_EQ(locator->GetXDocRef(), nullptr);
    std::ostringstream out;
    try {
      locator->Export(&out, advzoneloc_test::SystemPath((temp.path() / "Out").string()));
      ADD_FAILURE() << "export";
    } catch (const FileIOException& e) {
      EXPECT_EQ(e.GetErrorId(), 2002);
    }
    std::istringstream in(out.str());
    try {
      locator->Import(&in, advzoneloc_test::SystemPath((temp.path() / "Export").string()));
      ADD_FAILURE() << "import";
    } catch (const FileIOException& e) {
      EXPECT_EQ(e.GetErrorId(), 2002);
    }
    EXPECT_FALSE(fs::exists(temp.path() / "Out"));
  }
}

TEST_F(ExportImport, VersionGatesOfTheProfileBlocks) {
  const std::string bytes = Export(L"");
  // Version 108 has the layout of 109 but no cleanup block: the recognition
  // block is read and the stream ends there.
  std::istringstream probe(bytes);
  LocatorRef reader;
  reader->SetProject(source.project);
  int32_t version = 0;
  reader->LoadInternal(&probe, true, &version);
  const int32_t n = StreamHelper::ReadLong(&probe);
  StreamHelper::ReadLong(&probe);
  StreamHelper::ReadLong(&probe);
  for (int32_t i = 0; i < n; ++i) {
    StreamHelper::ReadLong(&probe);
    StreamHelper::ReadString(&probe);
  }
  std::string v108 = bytes.substr(0, static_cast<size_t>(probe.tellg()));
  v108.replace(0, 4, StreamWriter().L(108).Bytes());
  std::istringstream in(v108);
  ASSERT_TRUE(importer->Import(&in, L""));
  EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
  EXPECT_EQ(importer->GetZones()->GetItem(2)->GetCleanupProfileId(), invert);  // not remapped
  EXPECT_EQ(target->GetImageCleanupProfiles()->GetCount(), 0u);
  EXPECT_EQ(target->GetRecogProfiles()->GetCount(), 2u);

  // Below version 100 (a legacy definition): no block and no samples, even
  // with a folder given.
  WriteFile(temp.path() / "Export" / "Samples" / "Sample0.xdc", "reference");
  StreamWriter legacy;
  legacy.L(1).L(0);
  for (int list = 0; list < 4; ++list) legacy.L(1).L(0).L(0);
  std::istringstream old(legacy.Bytes());
  ASSERT_TRUE(importer->Import(&old, advzoneloc_test::SystemPath((temp.path() / "Export").string())));
  EXPECT_FALSE(fs::exists(temp.path() / "B" / "Samples"));
  EXPECT_EQ(importer->GetZones()->GetCount(), 0u);
}

TEST_F(ExportImport, RefusedImportLeavesTheTargetAsItWas) {
  advzoneloc_test::AddFrProfile(target.project, L"Kept", true);
  advzoneloc_test::FillDefinition(importer.locator, 0, -1);
  const std::string before = advzoneloc_test::SaveBytes(importer.locator);
  const std::string bytes = Export(L"");
  // Cut inside the cleanup block: the profiles before were merged already.
  for (size_t cut : {bytes.size() - 3, bytes.size() - 200, size_t{40}}) {
    std::istringstream in(bytes.substr(0, cut));
    EXPECT_THROW(importer->Import(&in, L""), FileIOException) << cut;
    EXPECT_EQ(target->GetRecogProfiles()->GetCount(), 1u);
    EXPECT_EQ(target->GetRecogProfiles()->GetNextId(false), 1);
    EXPECT_EQ(target->GetImageCleanupProfiles()->GetCount(), 0u);
    EXPECT_EQ(advzoneloc_test::SaveBytes(importer.locator), before);
  }
  // A zone naming a profile the blocks do not carry.
  exporter->GetZones()->GetItem(1)->SetRecogProfileId(ocr);
  std::string forged = Export(L"");
  const std::string definition = advzoneloc_test::SaveBytes(exporter.locator);
  forged.replace(definition.size(), 4, StreamWriter().L(0).Bytes());  // no recognition profiles
  std::istringstream in(forged);
  try {
    importer->Import(&in, L"");
    ADD_FAILURE();
  } catch (const FileIOException& e) {
    EXPECT_EQ(e.GetErrorId(), 2004);
  }
  EXPECT_EQ(advzoneloc_test::SaveBytes(importer.locator), before);
}

TEST(CompareProfiles, EqualApartFromIdAndTheFollowingAttribute) {
  struct Case {
    const wchar_t* first;
    const wchar_t* second;
    bool equal;
  };
  const Case cases[] = {
      {L"<P C=\"x\" Id=\"1\" Name=\"A\" T=\"2\"/>", L"<P C=\"x\" Id=\"17\" Name=\"Other\" T=\"2\"/>", true},
      {L"<P C=\"x\" Id=\"1\" Name=\"A\" T=\"2\"/>", L"<P C=\"x\" Id=\"1\" Name=\"A\" T=\"3\"/>", false},
      {L"<P C=\"y\" Id=\"1\" Name=\"A\"/>", L"<P C=\"x\" Id=\"1\" Name=\"A\"/>", false},
      {L"<P C=\"x\" Id=\"1\" Name=\"\" T=\"2\"/>", L"<P C=\"x\" Id=\"2\" Name=\"B\" T=\"2\"/>", true},
      {L"<P Name=\"A\"/>", L"<P Name=\"A\"/>", false},        // no Id="
      {L"<P Id=\"1", L"<P Id=\"1", false},                    // the id never closes
      {L"<P Id=\"1\" N", L"<P Id=\"1\" N", false},            // nothing after the id
      {L"<P Id=\"1\" Name=\"A", L"<P Id=\"1\" Name=\"A", false},  // the name never closes
      {L"", L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AdvZoneLoc::CompareProfiles(c.first, c.second), c.equal) << c.first;
}

}  // namespace
