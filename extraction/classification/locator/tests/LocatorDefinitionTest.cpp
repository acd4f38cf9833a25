// The classification locator's definition stream and the copy of the
// second project into the host project's folder.
#include <sstream>

#include "LocatorFixture.h"
#include "tarn/Exceptions.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/StreamHelper.h"

namespace Tarn::testing {
namespace {

namespace fs = std::filesystem;

// Checks the definition stream byte by byte and the handling of the copied project on disk. Fields
// describes a stream, Stream turns it into bytes for a chosen version without using Save, and
// Loaded feeds those bytes to a new locator owned by a given host project. The tests then look at
// the settings, the status text and the files under the fixture's temporary folders. Streams built
// by hand allow old versions, overlong texts and foreign paths that Save would not write.
struct Fields {
  int32_t version = 4;
  // The path need not exist: with autoUpdate and copied both false, Load does not touch the disk.
  std::wstring import = L"C:\\projects\\source\\Project.xml";
  std::wstring localRel;
  bool autoUpdate = false;
  bool modeComplete = true;
  double confMin = 0.4;
  bool copied = false;
  std::wstring resultDefault = L"nothing";
  bool singleTopic = false;
  int32_t resultsMax = 7;
  // Stands for CM_Lines and so disagrees with modeComplete above, which shows which of the two
  // wins from version 3 on.
  int32_t mode = 1;
  bool increase = false;
};

std::string Stream(const Fields& f) {
  std::ostringstream out;
  StreamHelper::WriteLong(&out, f.version);
  // Goes straight to StreamHelper, without the length check of the locator's own writer, so a test
  // can produce a text that is too long.
  StreamHelper::WriteString(&out, f.import);
  StreamHelper::WriteString(&out, f.localRel);
  StreamHelper::WriteBool(&out, f.autoUpdate);
  StreamHelper::WriteBool(&out, f.modeComplete);
  StreamHelper::WriteDouble(&out, f.confMin);
  StreamHelper::WriteBool(&out, f.copied);
  StreamHelper::WriteString(&out, f.resultDefault);
  // Fields that a version did not have are left out, not written with defaults, so Load has to
  // supply them itself.
  if (f.version >= 2) {
    StreamHelper::WriteBool(&out, f.singleTopic);
    StreamHelper::WriteLong(&out, f.resultsMax);
  }
  if (f.version >= 3) StreamHelper::WriteLong(&out, f.mode);
  if (f.version >= 4) StreamHelper::WriteBool(&out, f.increase);
  return out.str();
}

ClassificationLocator* Loaded(Project* owner, const std::string& bytes) {
  ClassificationLocator* locator = ClassificationLocator::Create();
  // Must come before Load, which takes the host folder from the owner project.
  locator->SetProject(owner);
  std::istringstream in(bytes);
  try {
    EXPECT_TRUE(locator->Load(&in));
  } catch (...) {
    // On success the caller owns the locator. When Load throws there is no caller to release it,
    // so that happens here before the exception goes on.
    locator->Release();
    throw;
  }
  return locator;
}

TEST_F(LocatorFixture, StreamVersionsAndTheirDefaults) {
  struct Case {
    Fields fields;
    bool singleTopic;
    int32_t resultsMax;
    eClassificationMode mode;
    bool increase;
  };
  Fields v1;
  v1.version = 1;
  Fields v1Lines = v1;
  v1Lines.modeComplete = false;
  Fields v3 = v1;
  v3.version = 3;
  v3.mode = 2;
  v3.singleTopic = true;
  Fields v4;
  v4.mode = 2;
  v4.increase = true;
  // Version 1 ignores the 7 in Fields and gets 5, with the raising of the final result left as
  // Create set it. Version 3 in document mode reads 7 but ends with 1 and no raising. Version 4
  // keeps its 7.
  const Case cases[] = {
      {v1, true, 5, CM_Complete, true},
      {v1Lines, true, 5, CM_Lines, true},
      {v3, true, 1, CM_Document, false},
      {v4, false, 7, CM_Document, true},
  };
  for (const Case& c : cases) {
    ClassificationLocator* locator = Loaded(host_, Stream(c.fields));
    EXPECT_EQ(locator->GetModeSingleTopic(), c.singleTopic) << c.fields.version;
    EXPECT_EQ(locator->GetResultsMax(), c.resultsMax) << c.fields.version;
    EXPECT_EQ(locator->GetClassificationMode(), c.mode) << c.fields.version;
    EXPECT_EQ(locator->GetIncreaseFinalResultConf(), c.increase) << c.fields.version;
    EXPECT_DOUBLE_EQ(locator->GetConfMin(), 0.4);
    EXPECT_EQ(locator->GetResultDefault(), L"nothing");
    EXPECT_FALSE(locator->GetProjectReady());
    // The host folder and the import name are set, but nothing is marked as copied, so the status
    // is the copy failure and not the missing project.
    EXPECT_EQ(locator->GetStatusText(), L"Failed to copy project");
    locator->Release();
  }
}

TEST_F(LocatorFixture, SaveWritesVersionFourWithTheModeCompleteFlagSet) {
  ClassificationLocator* locator = NewLocator();
  locator->SetClassificationMode(CM_Lines);
  locator->SetResultsMax(3);
  std::ostringstream out;
  ASSERT_TRUE(locator->Save(&out));
  Fields expected;
  expected.import = sourceFile_;
  expected.localRel = locator->GetLocalProjectFileRel();
  expected.confMin = 0.7;
  expected.copied = true;
  expected.resultDefault = L"<none>";
  expected.singleTopic = true;
  expected.resultsMax = 3;
  // The lines mode is stored as 1 while modeComplete stays at its default of true: Save writes
  // that flag as a constant.
  expected.mode = 1;
  expected.increase = true;
  EXPECT_EQ(out.str(), Stream(expected));
  ClassificationLocator* reloaded = Loaded(host_, out.str());
  EXPECT_TRUE(reloaded->GetProjectReady());
  // The absolute path is not in the stream, so equality shows that Load rebuilt it from the host
  // folder.
  EXPECT_EQ(reloaded->GetLocalProjectFile(), locator->GetLocalProjectFile());
  reloaded->Release();
  locator->Release();
}

TEST_F(LocatorFixture, StreamRefusals) {
  Fields newer;
  newer.version = 5;
  try {
    Loaded(host_, Stream(newer));
    ADD_FAILURE();
  } catch (const LocatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 305);
    EXPECT_EQ(e.GetMessageText(), L"Classification Locator");
  }
  Fields longText;
  // 512 characters and the terminator take 1026 bytes, just over the limit of 1024.
  longText.resultDefault = std::wstring(512, L'x');
  ClassificationLocator* locator = ClassificationLocator::Create();
  try {
    std::istringstream in(Stream(longText));
    locator->Load(&in);
    ADD_FAILURE();
  } catch (const BaseException& e) {
    EXPECT_EQ(e.GetErrorId(), 17);
  }
  // Saving refuses what reading would refuse.
  locator->SetResultDefault(std::wstring(512, L'x'));
  std::ostringstream out;
  EXPECT_THROW(locator->Save(&out), BaseException);
  // 511 characters and the terminator take exactly 1024 bytes, the longest text that passes in
  // both directions.
  locator->SetResultDefault(std::wstring(511, L'x'));
  std::ostringstream fits;
  EXPECT_TRUE(locator->Save(&fits));
  std::istringstream back(fits.str());
  EXPECT_TRUE(locator->Load(&back));
  EXPECT_EQ(locator->GetResultDefault().size(), 511u);
  // The failed Load above had already taken over the import name, which needs 62 bytes here.
  // Thirty bytes therefore end inside it, and the read comes up short.
  std::istringstream cut(fits.str().substr(0, 30));
  try {
    locator->Load(&cut);
    ADD_FAILURE();
  } catch (const FileIOException& e) {
    EXPECT_EQ(e.GetErrorId(), 2004);
  }
  locator->Release();
}

TEST_F(LocatorFixture, CopyGoesToTheFirstFreeFolderWithModelAndSamples) {
  const fs::path data = folder_.path() / "host" / "Data";
  // Two taken numbers make the search go on to 002; the existing folders are left alone.
  fs::create_directories(data / "ClassificationLocator.000");
  fs::create_directories(data / "ClassificationLocator.001");
  ClassificationLocator* locator = NewLocator();
  EXPECT_EQ(locator->GetLocalProjectFolderRel(), L"\\Data\\ClassificationLocator.002");
  EXPECT_EQ(locator->GetLocalProjectFileRel(), L"\\Data\\ClassificationLocator.002\\Project.xml");
  const fs::path copy = data / "ClassificationLocator.002";
  EXPECT_TRUE(fs::exists(copy / "Project.xml"));
  EXPECT_TRUE(fs::exists(copy / "ScriptedClassifier.dat"));
  EXPECT_TRUE(fs::exists(copy / "Samples" / "page.txt"));
  locator->Release();
}

TEST_F(LocatorFixture, LoadWithoutAutoUpdateReportsReadyWithoutCopying) {
  Fields f;
  f.import = sourceFile_;
  f.localRel = L"\\Data\\ClassificationLocator.000\\Project.xml";
  f.copied = true;
  ClassificationLocator* locator = Loaded(host_, Stream(f));
  EXPECT_TRUE(locator->GetProjectReady());
  // No Data folder has appeared, so the ready state comes from the stored flag alone.
  EXPECT_FALSE(fs::exists(folder_.path() / "host" / "Data"));
  // Starts non-empty to show that a successful validation clears it.
  std::wstring message = L"x";
  eWarningType level = WT_None;
  EXPECT_TRUE(locator->ValidateDefinition(message, level));
  EXPECT_TRUE(message.empty());
  locator->Release();
  Fields none;
  ClassificationLocator* empty = ClassificationLocator::Create();
  std::istringstream in(Stream(none));
  empty->Load(&in);  // no owner project: nothing selected
  EXPECT_FALSE(empty->ValidateDefinition(message, level));
  EXPECT_EQ(message, L"No project selected");
  empty->Release();
}

// A definition whose local copy names a place other than a copy of ours
// never has that place deleted or used.
TEST_F(LocatorFixture, ForeignLocalFoldersAreNeverDeleted) {
  const fs::path victim = folder_.path() / "victim";
  fs::create_directories(victim);
  std::ofstream(victim / "keep.txt") << "keep";
  const std::wstring hostFolder = Wide(folder_.path() / "host");
  // The first, third and last names lack the required prefix. The second has more than digits
  // after it. The fourth has a valid folder but ".." as its file name.
  const std::wstring names[] = {
      L"\\Data\\..\\..\\victim\\Project.xml",
      L"\\Data\\ClassificationLocator.000\\..\\..\\..\\victim\\Project.xml",
      L"\\Data\\Other\\Project.xml",
      L"\\Data\\ClassificationLocator.000\\..",
      Wide(victim / "Project.xml"),
  };
  for (const std::wstring& name : names) {
    Fields f;
    f.import = sourceFile_;
    f.localRel = name;
    // Together with a valid source this would lead Load into CopyProject, which empties the local
    // folder, if the name were not refused first.
    f.autoUpdate = true;
    f.copied = true;
    ClassificationLocator* locator = Loaded(host_, Stream(f));
    EXPECT_FALSE(locator->GetProjectReady());
    EXPECT_EQ(locator->GetStatusText(), L"Failed to copy project");
    EXPECT_TRUE(fs::exists(victim / "keep.txt"));
    std::ostringstream out;
    // With an empty folder Export writes the stream and copies nothing, so it succeeds even after
    // the local names were cleared.
    EXPECT_TRUE(locator->Export(&out, L""));
    locator->Release();
  }
}

TEST_F(LocatorFixture, AutoUpdateCopiesANewerSourceOnLoad) {
  ClassificationLocator* locator = NewLocator();
  locator->SetAutoUpdate(true);
  std::ostringstream out;
  ASSERT_TRUE(locator->Save(&out));
  locator->Release();
  const fs::path copy = folder_.path() / "host" / "Data" / "ClassificationLocator.000";
  // The missing file serves as a marker: it can return only through a full copy, because the date
  // check looks at the project file alone.
  fs::remove(copy / "ScriptedClassifier.dat");
  // The source is not newer: nothing is copied.
  ClassificationLocator* same = Loaded(host_, out.str());
  EXPECT_TRUE(same->GetProjectReady());
  EXPECT_FALSE(fs::exists(copy / "ScriptedClassifier.dat"));
  same->Release();
  // Ten seconds is well clear of coarse file time resolution, so the source surely counts as
  // newer.
  fs::last_write_time(folder_.path() / "source" / "Project.xml",
                      fs::last_write_time(copy / "Project.xml") + std::chrono::seconds(10));
  ClassificationLocator* newer = Loaded(host_, out.str());
  EXPECT_TRUE(newer->GetProjectReady());
  EXPECT_TRUE(fs::exists(copy / "ScriptedClassifier.dat"));
  newer->Release();
}

TEST_F(LocatorFixture, ExportAndImportCarryTheCopy) {
  ClassificationLocator* locator = NewLocator();
  // The folder is not created here; the export has to make it.
  const fs::path exported = folder_.path() / "exported";
  std::ostringstream out;
  ASSERT_TRUE(locator->Export(&out, Wide(exported)));
  EXPECT_TRUE(fs::exists(exported / "Project.xml"));
  EXPECT_TRUE(fs::exists(exported / "ScriptedClassifier.dat"));
  locator->Release();
  // Into another host project.
  Project* other = Project::Create();
  fs::create_directories(folder_.path() / "other");
  // Set before Import, because Load joins this path to the relative name from the stream. The copy
  // therefore lands under the new host with the same number, 000.
  other->SetProjectPath(Wide(folder_.path() / "other"));
  ClassificationLocator* imported = ClassificationLocator::Create();
  imported->SetProject(other);
  std::istringstream in(out.str());
  ASSERT_TRUE(imported->Import(&in, Wide(exported)));
  EXPECT_TRUE(fs::exists(folder_.path() / "other" / "Data" / "ClassificationLocator.000" / "Project.xml"));
  EXPECT_TRUE(imported->GetProjectReady());
  imported->Release();
  // Released after the locator, which refers to it as its owner.
  other->Release();
}

}  // namespace
}  // namespace Tarn::testing
