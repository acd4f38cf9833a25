// The project model: the class tree and its look-ups, settings and
// exceptions, locator definitions, the profile lists, and a project folder
// saved and loaded again.
#include <gtest/gtest.h>

#include <fstream>

#include "tarn/ClassMapIterator.h"
#include "tarn/ClassNode.h"
#include "tarn/ColorConversion.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethod.h"
#include "tarn/ImageCleanupProfileException.h"
#include "tarn/ImageCleanupProfiles.h"
#include "tarn/ImagePreprocessing.h"
#include "tarn/LoadWarning.h"
#include "tarn/LocatorDef.h"
#include "tarn/LocatorRegions.h"
#include "tarn/Project.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/RecogProfiles.h"
#include "tarn/RecogTools.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocTextLine.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"
#include "tarn/testing/TestPlugins.h"

namespace Tarn {
namespace {

using testing::TestLocator;
using testing::TestZoneProfile;

// The tests go from single parts of the project model, such as class nodes, exceptions, locator
// definitions and profile lists, to a whole project that Build assembles and ProjectFolder saves,
// loads and damages. The plug-in types of a project are created by registered name while loading,
// so the fixture registers them before each test and removes them afterwards. Ownership differs by
// call: AddChild, AddLocator and SetRootClass take over what they get, while AppendItem,
// SetLocatorMethod and AddNewWord leave the caller its own reference to release.
struct ProjectRef {
  Project* project = Project::Create();
  ~ProjectRef() { project->Release(); }
  Project* operator->() { return project; }
};

TEST(ClassNode, SubClassesInNameOrder) {
  ClassNode* root = ClassNode::Create(0, L"Root", nullptr);
  EXPECT_EQ(root->GetSubClassByIndex(0), nullptr);
  ClassNode* zeta = ClassNode::Create(1, L"Zeta", nullptr);
  ClassNode* alpha = ClassNode::Create(2, L"Alpha", nullptr);
  // AddChild takes over the node, so releasing the root at the end is enough for the whole tree.
  // Zeta goes in first to show that the index follows the name and not the order of insertion.
  root->AddChild(zeta);
  root->AddChild(alpha);
  EXPECT_EQ(root->ChildCount(), 2u);
  EXPECT_EQ(root->GetSubClassByIndex(0), alpha);
  EXPECT_EQ(root->GetSubClassByIndex(1), zeta);
  EXPECT_EQ(root->GetSubClassByIndex(2), nullptr);
  EXPECT_EQ(alpha->GetParentClass(), root);
  EXPECT_EQ(root->FindClassById(1), zeta);

  // The iterator is the caller's to release. Start must come before the first Done, and Current
  // returns a general type that has to be cast to the node.
  Iterator* it = root->CreateIterator();
  std::vector<std::wstring> names;
  for (it->Start(); !it->Done(); it->Next()) names.push_back(static_cast<ClassNode*>(it->Current())->GetName());
  it->Release();
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Alpha", L"Zeta"}));

  // A second sub-class of the same name is refused and stays the caller's.
  ClassNode* twin = ClassNode::Create(3, L"Alpha", nullptr);
  // The duplicate must be refused before the node is taken over; only then is the Release below
  // correct.
  EXPECT_THROW(root->AddChild(twin), ClassNodeException);
  EXPECT_EQ(root->ChildCount(), 2u);
  twin->Release();
  root->Release();
}

TEST(ClassNode, IteratorOverEmptyMapIsDoneAtOnce) {
  ClassMapIterator::ClassMap map;
  ClassMapIterator* it = ClassMapIterator::Create(map);
  ASSERT_NE(it, nullptr);
  // With no entry, Start already stands at the end, so a loop over an empty map never calls
  // Current.
  it->Start();
  EXPECT_TRUE(it->Done());
  it->Release();
}

TEST(ClassNode, ScriptCodeFromPointer) {
  ClassNode* node = ClassNode::Create(0, L"Root", nullptr);
  node->SetScriptCode(L"Sub Main");
  EXPECT_EQ(node->GetScriptCode(), L"Sub Main");
  // The cast selects the pointer overload. A null pointer is accepted there and replaces the
  // earlier text.
  node->SetScriptCode(static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(node->GetScriptCode(), L"");
  node->Release();
}

TEST(Project, PasswordFlagsAndVersions) {
  ProjectRef project;
  EXPECT_FALSE(project->GetHasReadPassword());
  EXPECT_FALSE(project->GetHasWritePassword());
  // The flags are derived from the codes: a nonzero code means that the password exists. The
  // second call replaces both codes and does not add to them.
  project->SetPasswordCodes(0x1234, 0);
  EXPECT_TRUE(project->GetHasReadPassword());
  EXPECT_FALSE(project->GetHasWritePassword());
  project->SetPasswordCodes(0, 1);
  EXPECT_TRUE(project->GetHasWritePassword());
  EXPECT_EQ(project->GetSoftwareVersionMajor(), 5);
  EXPECT_EQ(project->GetSoftwareVersionMinor(), 5);
  EXPECT_EQ(project->GetOCRErrorCount(), 0);
  // Without a root class the look-up has nothing to walk and answers null.
  EXPECT_EQ(project->GetClassByID(0), nullptr);
}

TEST(Project, GetClassByIdWalksTheTree) {
  ProjectRef project;
  ClassNode* root = ClassNode::Create(0, L"Root", nullptr);
  ClassNode* invoices = ClassNode::Create(4, L"Invoices", nullptr);
  ClassNode* credit = ClassNode::Create(9, L"Credit", nullptr);
  invoices->AddChild(credit);
  root->AddChild(invoices);
  // The nodes were created without a project. Setting the root hands the project down the tree,
  // which is why Credit, two levels below, knows it afterwards.
  project->SetRootClass(root);
  EXPECT_EQ(project->GetClassByID(9), credit);
  EXPECT_EQ(credit->GetProject(), project.project);
  EXPECT_EQ(project->GetClassByID(0), root);
  EXPECT_EQ(project->GetClassByID(5), nullptr);
  // The class is given by name and the answer is its id.
  EXPECT_EQ(project->OnReclassify(L"Credit"), 9u);
}

TEST(ClsProjectSettings, CopySharesTheClassifier) {
  ClsProjectSettings settings;
  // This address only serves as a recognizable value and no classifier stands behind it. The
  // settings must therefore store, copy and drop the pointer without ever using what it points to.
  auto* classifier = reinterpret_cast<ProjClassifier*>(&settings);
  settings.SetProjectClassifier(classifier);
  settings.SetProjClassifierPath(L"C:\\cls");
  settings.SetDefaultClassId(3);
  ClsProjectSettings copy(settings);
  EXPECT_EQ(copy.GetProjectClassifier(), classifier);
  EXPECT_EQ(copy.GetProjClassifierPath(), L"C:\\cls");
  EXPECT_EQ(copy.GetDefaultClassId(), 3u);
}

TEST(ClassNodeException, ConstructorsPlaceTheirTexts) {
  // The constructors differ only in number and type of their arguments. With four, the message
  // comes last; with three, both texts are details and there is no message.
  ClassNodeException four(3, L"first", L"second", L"message");
  EXPECT_EQ(four.GetMessageText(), L"message");
  EXPECT_EQ(four.GetFirstDetail(), L"first");
  EXPECT_EQ(four.GetSecondDetail(), L"second");
  ClassNodeException three(3, L"first", L"second");
  EXPECT_EQ(three.GetMessageText(), L"");
  EXPECT_EQ(three.GetFirstDetail(), L"first");
  // A single text is the message, not the first detail; a number in its place goes to the
  // constructor that keeps a value.
  ClassNodeException text(3, std::wstring(L"text"));
  EXPECT_EQ(text.GetMessageText(), L"text");
  EXPECT_EQ(text.GetFirstDetail(), L"");
  ClassNodeException value(3, 42);
  EXPECT_EQ(value.GetValue(), 42);
  ImageCleanupProfileException cleanup(2, L"message", L"detail");
  EXPECT_EQ(cleanup.GetMessageText(), L"message");
  EXPECT_EQ(cleanup.GetDetail(), L"detail");
}

TEST(LocatorDef, SubFieldsAndTheirValidation) {
  LocatorDef* def = LocatorDef::Create(L"Amounts");
  EXPECT_EQ(def->GetSubFieldCount(), 0u);
  def->SetSubFieldCount(2);
  def->SetSubFieldName(0, L"Net");
  std::wstring message;
  // Sub-field 1 has no name yet, and the message must say which one it is by its index.
  EXPECT_FALSE(def->ValidateSubFields(message));
  EXPECT_NE(message.find(L"1"), std::wstring::npos);
  def->SetSubFieldName(1, L"Net");
  // Both sub-fields are now named, but the same, which is refused as well.
  EXPECT_FALSE(def->ValidateSubFields(message));
  def->SetSubFieldName(1, L"Total");
  EXPECT_TRUE(def->ValidateSubFields(message));
  EXPECT_TRUE(def->SubFieldExists(L"Total"));
  // Index 2 is the first one past two sub-fields. Setting a name does not extend the list; that
  // takes SetSubFieldCount.
  EXPECT_THROW(def->SetSubFieldName(2, L"x"), OutOfBoundsException);
  EXPECT_THROW(def->GetSubFieldName(5), OutOfBoundsException);
  def->ClearSubFields();
  EXPECT_EQ(def->GetSubFieldCount(), 0u);
  delete def;
}

// A list of two zone profiles (ids 3 and 5) and one page profile (id 8).
RecogProfiles* ThreeProfiles() {
  // The positions are 0 for id 3, 1 for id 5 and 2 for id 8, so ids and positions never agree and
  // a mix-up shows.
  RecogProfiles* list = RecogProfiles::Create();
  for (int32_t id : {3, 5}) {
    TestZoneProfile* profile = TestZoneProfile::Create(-1);
    profile->SetId(id);
    profile->SetName(L"Zone" + std::to_wstring(id));
    // The list takes its own reference, so the one from Create is given back right away.
    list->AppendItem(profile);
    profile->Release();
  }
  testing::TestPageProfile* page = testing::TestPageProfile::Create(0);
  page->SetId(8);
  list->AppendItem(page);
  page->Release();
  return list;
}

TEST(RecogProfiles, GetItemByIdResolvesTheDefaultZoneProfiles) {
  RecogProfiles* list = ThreeProfiles();
  list->SetDefaultProfileIdZrOcr(5);
  list->SetDefaultProfileIdZrOmr(3);
  // Negative ids stand for the defaults: -2 leads to the profile set as ZrOcr default, here 5, and
  // -3 to the ZrOmr default, here 3.
  EXPECT_EQ(list->GetItemById(-2)->GetId(), 5);
  EXPECT_EQ(list->GetItemById(-3)->GetId(), 3);
  EXPECT_EQ(list->GetItemById(8)->GetName(), L"TestPage0");
  try {
    list->GetItemById(77);
    FAIL();
  } catch (const CollectionException& e) {
    EXPECT_EQ(e.GetErrorId(), 1002);
  }
  // The default is stored without a check; the missing profile is noticed only when -2 is looked
  // up.
  list->SetDefaultProfileIdZrOcr(99);  // a default that names no profile
  EXPECT_THROW(list->GetItemById(-2), CollectionException);
  list->Release();
}

TEST(RecogProfiles, CopyCarriesTheDefaultIdsAndProfiles) {
  RecogProfiles* list = ThreeProfiles();
  list->SetDefaultProfileIdPr(8);
  list->SetDefaultProfileIdZrOcr(3);
  list->SetDefaultProfileIdZrOmr(5);
  struct Copy : RecogProfiles {
    explicit Copy(const RecogProfiles& other) : RecogProfiles(other) {}
    // The copy took no references to the items. Its destructor runs before that of the base class
    // and empties the vector, so that the base finds nothing to release a second time. By then the
    // list has already been released, and clearing raw pointers does not touch the objects.
    ~Copy() override { m_items.clear(); }  // shares the items: gives none back
  } copy(*list);
  EXPECT_EQ(copy.GetDefaultProfileIdPr(), 8);
  EXPECT_EQ(copy.GetDefaultProfileIdZrOcr(), 3);
  EXPECT_EQ(copy.GetDefaultProfileIdZrOmr(), 5);
  EXPECT_EQ(copy.GetItem(1), list->GetItem(1));
  list->Release();
}

TEST(RecogProfiles, ImportFromXmlGivesANewIdAndAUniqueName) {
  // The import creates the profile by the class name in the XML, so the class must be registered
  // first.
  testing::RegisterTestProfiles();
  RecogProfiles* list = ThreeProfiles();
  // The counter is set onto a taken id on purpose. Drawing skips ids in use: 3 is taken, 4 is
  // free.
  list->SetNextId(3);  // ids 3 and 5 are taken: the import draws 4
  TestZoneProfile* source = TestZoneProfile::Create(-1);
  source->SetName(L"Zone5");
  source->threshold = 9;
  std::wstring xml;
  source->SaveXML(xml);
  const int32_t id = list->ImportFromXml(xml);
  EXPECT_EQ(id, 4);
  RecogProfile* imported = list->GetItemById(4);
  // Zone5 is already in the list, so a 1 is appended to the name: Zone51. The id in the XML and
  // the name may both change on import, but the settings, such as the threshold, stay.
  EXPECT_EQ(imported->GetName(), L"Zone51");
  EXPECT_EQ(static_cast<TestZoneProfile*>(imported)->threshold, 9);
  std::wstring junk = L"<RecogProfile ClassName=\"NOT_REGISTERED\" Type=\"2\"/>";
  EXPECT_THROW(list->ImportFromXml(junk), RecogProfileException);
  // Three profiles and one import; the refused one must not leave an entry behind.
  EXPECT_EQ(list->GetCount(), 4u);
  source->Release();
  list->Release();
  testing::UnregisterTestProfiles();
}

TEST(ImageCleanupProfile, NameByReferenceAndXml) {
  testing::RegisterTestInvert();
  ImageCleanupProfile* profile = ImageCleanupProfile::Create();
  profile->SetName(L"Clean");
  EXPECT_EQ(profile->GetName(), L"Clean");
  // GetName returns a reference to the stored name, so a caller can change the profile through it.
  profile->GetName() += L"er";
  EXPECT_EQ(profile->GetName(), L"Cleaner");
  profile->GetImagePreprocessing()->AddPrepMethod(testing::TestInvert::Create());
  // No description was set; it is made from the names of the preprocessing methods.
  EXPECT_EQ(profile->GetDescription(), L"TestInvert");
  std::wstring xml;
  profile->SaveXML(xml);
  ImageCleanupProfiles* list = ImageCleanupProfiles::Create();
  EXPECT_EQ(list->ImportFromXml(xml), 0);
  // The same XML is imported twice. The second profile gets the next id, 1, and the name Cleaner1,
  // since Cleaner is taken.
  EXPECT_EQ(list->ImportFromXml(xml), 1);
  EXPECT_EQ(list->GetItemById(1)->GetName(), L"Cleaner1");
  EXPECT_EQ(list->GetItemById(1)->GetImagePreprocessing()->GetPrepMethodCount(), 1u);
  std::wstring junk = L"<Nothing/>";
  EXPECT_THROW(list->ImportFromXml(junk), ImageCleanupProfileException);
  list->Release();
  profile->Release();
  testing::UnregisterTestInvert();
}

// A project built in code: two classes, a locator of the test plug-in with
// its definition, recognition and cleanup profiles.
void Build(Project* project) {
  // Sets values that differ from what a new project holds, so that a value lost in saving shows
  // after loading. The plug-ins must be registered if the file is to be loaded with its locator
  // method.
  ClassNode* root = ClassNode::Create(0, L"Root", project);
  ClassNode* invoices = ClassNode::Create(7, L"Invoices", project);
  // The project gets no profile with the id 8. The class stores the bare id, and loading must keep
  // it without resolving it.
  invoices->SetPageRecogProfileId(8);
  // The quote, angle brackets and ampersand have a meaning in XML, so the script only survives if
  // it is escaped on writing.
  invoices->SetScriptCode(L"' script <&>");
  LocatorDef* def = LocatorDef::Create(L"Totals");
  def->SetDisplayName(L"Totals ä");
  def->SetIndex(2);
  def->SetStateLogging(true);
  def->GetLocatorRegions()->SetActivePages(1);
  TestLocator* method = TestLocator::Create();
  method->SetProject(project);
  method->SetClassId(7);
  method->SetLocatorDef(def);
  // This gives the definition its sub-fields, Count and Setting, which are checked after loading.
  method->SetupLocatorDef(def);
  method->setting = L"EUR";
  method->number = 12;
  // The definition takes its own reference to the method and records the name by which loading
  // finds the factory again. The test's reference goes back on the next line.
  def->SetLocatorMethod(method, TestLocator::kName);
  method->Release();
  invoices->AddLocator(def);
  root->AddChild(invoices);
  project->SetRootClass(root);

  RecogProfiles* recog = project->GetRecogProfiles();
  TestZoneProfile* zone = TestZoneProfile::Create(0);
  // With true the id is not only read but used up: the first profile gets 0 and the next free id
  // becomes 1, which must hold after loading too.
  zone->SetId(recog->GetNextId(true));
  zone->threshold = 3;
  recog->AppendItem(zone);
  zone->Release();
  // This names the profile added above by the id 0 it has just drawn.
  recog->SetDefaultProfileIdZrOcr(0);

  ImageCleanupProfile* cleanup = ImageCleanupProfile::Create();
  cleanup->SetId(project->GetImageCleanupProfiles()->GetNextId(true));
  cleanup->SetName(L"Invert");
  cleanup->GetImagePreprocessing()->AddPrepMethod(testing::TestInvert::Create());
  project->GetImageCleanupProfiles()->AppendItem(cleanup);
  cleanup->Release();

  project->SetDescription(L"Test project");
  project->SetIsInvoiceProject(true);
  project->GetColorConversion()->SetThreshold(90);
}

// Registers the three kinds of plug-in that Build uses. The folder belongs to the fixture, so each
// test starts with an empty one.
class ProjectFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterTestLocator();
    testing::RegisterTestProfiles();
    testing::RegisterTestInvert();
  }
  void TearDown() override {
    testing::UnregisterTestLocator();
    testing::UnregisterTestProfiles();
    testing::UnregisterTestInvert();
  }
  std::wstring Folder() const { return tarn::platform::FromNativePath(folder_.path().string()); }
  tarn::testing::TempFolder folder_;
};

TEST_F(ProjectFolder, SavedAndLoadedGivesTheSameProject) {
  ProjectRef saved;
  Build(saved.project);
  // The subfolder does not exist yet and has a blank in its name; Save has to create it.
  const std::wstring folder = Folder() + L"\\Project A";
  saved->Save(folder);
  EXPECT_EQ(saved->GetProjectPath(), folder);
  // Saving a project does not set this path. It is static, not part of a project, and is set by
  // the call below.
  EXPECT_EQ(RecogCache::GetProjectFilePath(), L"");
  RecogCache::SetProjectFilePath(folder + L"\\Project.xml");
  EXPECT_EQ(RecogCache::GetProjectFilePath(), folder + L"\\Project.xml");

  ProjectRef loaded;
  ASSERT_TRUE(loaded->Load(folder));
  EXPECT_EQ(loaded->GetProjectPath(), folder);
  EXPECT_EQ(loaded->GetDescription(), L"Test project");
  EXPECT_TRUE(loaded->GetIsInvoiceProject());
  EXPECT_EQ(loaded->GetColorConversion()->GetThreshold(), 90);

  ClassNode* invoices = loaded->GetClassByID(7);
  ASSERT_NE(invoices, nullptr);
  EXPECT_EQ(invoices->GetName(), L"Invoices");
  // Parent links are not plain values in a file; they have to be rebuilt to point into the loaded
  // tree.
  EXPECT_EQ(invoices->GetParentClass(), loaded->GetRootClass());
  EXPECT_EQ(invoices->GetPageRecogProfileId(), 8);
  EXPECT_EQ(invoices->GetScriptCode(), L"' script <&>");
  LocatorDef* def = invoices->GetLocator(L"Totals");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->GetDisplayName(), L"Totals ä");
  EXPECT_EQ(def->GetIndex(), 2);
  EXPECT_TRUE(def->GetStateLogging());
  EXPECT_EQ(def->GetLocatorRegions()->GetActivePages(), 1);
  EXPECT_EQ(def->GetSubFieldCount(), 2u);
  EXPECT_EQ(def->GetSubFieldName(0), L"Count");
  auto* method = dynamic_cast<TestLocator*>(def->GetLocatorMethod());
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->setting, L"EUR");
  EXPECT_EQ(method->number, 12);
  // The method must point to the objects of the loaded project, not to those of the one that was
  // saved.
  EXPECT_EQ(method->GetProject(), loaded.project);
  EXPECT_EQ(method->GetClassId(), 7u);
  EXPECT_EQ(method->GetLocatorDef(), def);

  RecogProfiles* recog = loaded->GetRecogProfiles();
  ASSERT_EQ(recog->GetCount(), 1u);
  // The default was saved as id 0, so -2 must lead to the loaded profile with that id.
  EXPECT_EQ(recog->GetItemById(-2)->GetName(), L"TestZone0");
  EXPECT_EQ(static_cast<TestZoneProfile*>(recog->GetItemById(0))->threshold, 3);
  // Passing false only looks at the next id. It must be past the loaded profile's 0, or a new
  // profile would collide with it.
  EXPECT_EQ(recog->GetNextId(false), 1);
  ImageCleanupProfiles* cleanup = loaded->GetImageCleanupProfiles();
  ASSERT_EQ(cleanup->GetCount(), 1u);
  EXPECT_EQ(cleanup->GetItemByName(L"Invert")->GetImagePreprocessing()->GetPrepMethodCount(), 1u);

  // Run the loaded method on a document.
  XDocument* document = XDocument::Create();
  XDocRepresentation* representation = XDocRepresentation::Create();
  // The document's page comes from its representation, so the page has to be added before
  // GetPage(0) can be used for the word.
  representation->AddPage();
  document->AddRepresentation(representation);
  representation->Release();
  XDocWord* word = XDocWord::Create();
  word->SetText(L"100");
  document->GetPage(0)->AddNewWord(word);
  word->Release();
  // A method that was created by loading must be able to work, not just hold its settings: it
  // finds the one word placed above.
  method->Locate(document, def);
  EXPECT_EQ(method->lastWordCount, 1);
  document->Release();

  // Saving the loaded project writes the same file.
  std::string first, second;
  ASSERT_TRUE(tarn::platform::ReadWholeFile(folder + L"\\Project.xml", first));
  // A path that ends in a file name is written as that file, while a folder gets a Project.xml
  // inside.
  loaded->Save(Folder() + L"\\Copy.xml");
  ASSERT_TRUE(tarn::platform::ReadWholeFile(Folder() + L"\\Copy.xml", second));
  // Equal bytes show that nothing was lost or reordered on the way through Load, and that the file
  // does not depend on where it is saved.
  EXPECT_EQ(first, second);
}

TEST_F(ProjectFolder, LocatorOfAnUnregisteredPluginIsKeptWithAWarning) {
  ProjectRef saved;
  Build(saved.project);
  saved->Save(Folder());
  // Removed only after saving, so the file names a method that nobody can create when it is
  // loaded.
  testing::UnregisterTestLocator();
  ProjectRef loaded;
  ASSERT_TRUE(loaded->Load(Folder() + L"\\Project.xml"));
  LocatorDef* def = loaded->GetClassByID(7)->GetLocator(L"Totals");
  ASSERT_NE(def, nullptr);
  // The definition stays usable without a method, so code that walks the locators has to expect
  // null here.
  EXPECT_EQ(def->GetLocatorMethod(), nullptr);
  ASSERT_EQ(loaded->GetLoadWarningCount(), 1u);
  EXPECT_NE(loaded->GetLoadWarning(0)->GetWarningMessage().find(L"TestLocator"), std::wstring::npos);
  // Saved again and loaded with the plug-in back, nothing was lost.
  loaded->Save(Folder() + L"\\Again");
  testing::RegisterTestLocator();
  ProjectRef again;
  ASSERT_TRUE(again->Load(Folder() + L"\\Again"));
  auto* method = dynamic_cast<TestLocator*>(again->GetClassByID(7)->GetLocator(L"Totals")->GetLocatorMethod());
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->setting, L"EUR");
}

TEST_F(ProjectFolder, MissingFileIsFalseAndMalformedFilesThrow) {
  ProjectRef project;
  // A missing file is an ordinary answer, not an exception; only a file that exists but cannot be
  // read as a project throws.
  EXPECT_FALSE(project->Load(Folder() + L"\\nothing"));
  // Filled in place after the failed load, so that the loop can tell whether a refused file has
  // changed anything.
  Build(project.project);
  // Besides broken markup and versions, the contents break rules of the model: an id used twice, a
  // negative or missing id, two sub-classes of one name, and locator definitions that cannot be
  // read. A recognition profile of an unknown class also refuses the file, whereas a locator
  // method of an unknown plug-in only gives a warning.
  const char* const files[] = {
      "",
      "<TarnProject",
      "<Other Version=\"1\"/>",
      "<TarnProject Version=\"2\"/>",
      "<TarnProject Version=\"x\"/>",
      "<TarnProject Version=\"1\"><Class Id=\"0\"><Class Id=\"0\" Name=\"Twice\"/></Class></TarnProject>",
      "<TarnProject Version=\"1\"><Class Id=\"-4\"/></TarnProject>",
      "<TarnProject Version=\"1\"><Class Name=\"NoId\"/></TarnProject>",
      "<TarnProject Version=\"1\"><Class Id=\"0\"><Class Id=\"1\" Name=\"A\"/><Class Id=\"2\" Name=\"A\"/></Class></TarnProject>",
      "<TarnProject Version=\"1\"><Class Id=\"0\"><Locator Name=\"L\" Method=\"TestLocator\"><Definition>AAAA</Definition></Locator></Class></TarnProject>",
      "<TarnProject Version=\"1\"><Class Id=\"0\"><Locator Name=\"L\"><Definition>@@@</Definition></Locator></Class></TarnProject>",
      "<TarnProject Version=\"1\"><RecogProfiles><RecogProfile ClassName=\"UNKNOWN\" Type=\"2\"/></RecogProfiles></TarnProject>",
      "<TarnProject Version=\"1\"><Settings ReadOnly=\"maybe\"/></TarnProject>",
  };
  for (const char* content : files) {
    const std::wstring path = Folder() + L"\\Bad.xml";
    ASSERT_TRUE(tarn::platform::WriteWholeFile(path, content));
    try {
      project->Load(path);
      ADD_FAILURE() << content;
    } catch (const FileIOException& e) {
      EXPECT_EQ(e.GetErrorId(), 2004) << content;
      EXPECT_EQ(e.GetPathname(), path);
    }
    // A refused file leaves the project as it was.
    ASSERT_NE(project->GetClassByID(7), nullptr) << content;
    EXPECT_EQ(project->GetRecogProfiles()->GetCount(), 1u);
  }
}

TEST(LocatorRegions, MarkPagesThroughTheMethodDefault) {
  XDocument* document = XDocument::Create();
  CDocument* images = document->GetCDocument();
  for (int i = 0; i < 3; ++i) images->AddPage();
  LocatorRegions regions;
  // The value is a page index counted from 0, so 1 marks the second of three pages.
  regions.SetActivePages(1);
  TestLocator* method = TestLocator::Create();
  // TestLocator inherits this call, which passes the work on to the regions. The mark is bit 0 of
  // the page's tag, and the mask leaves other bits out of the comparison.
  method->MarkPages(images, &regions);
  EXPECT_EQ(images->GetPage(0)->GetLongTag() & 1, 0);
  EXPECT_EQ(images->GetPage(1)->GetLongTag() & 1, 1);
  regions.SetActivePages(LocatorRegions::kAllPages);
  method->MarkPages(images, &regions);
  EXPECT_EQ(images->GetPage(2)->GetLongTag() & 1, 1);
  method->Release();
  document->Release();
}

TEST(LocatorRegions, CopiesOwnTheirRegions) {
  LocatorRegions source;
  source.SetActivePages(2);
  source.SetBackgroundAccessibility(static_cast<LocatorRegionBackgroundType>(1));
  auto* region = new LocatorRegion();
  region->SetLeft(12.5);
  region->SetName(L"Header");
  // The list takes over the raw pointer and deletes the region in its destructor, so the test must
  // not.
  source.GetRegions().push_back(region);
  {
    LocatorRegions copy(source);
    ASSERT_EQ(copy.GetRegions().size(), 1u);
    EXPECT_NE(copy.GetRegions()[0], region);  // its own region, equal in value
    EXPECT_DOUBLE_EQ(copy.GetRegions()[0]->GetLeft(), 12.5);
    EXPECT_EQ(copy.GetRegions()[0]->GetName(), L"Header");
    EXPECT_EQ(copy.GetActivePages(), 2);
    EXPECT_EQ(copy.GetBackgroundAccessibility(), source.GetBackgroundAccessibility());
    LocatorRegions assigned;
    // The target already holds a region. Assigning must delete it and put the copied one in its
    // place, not beside it, hence the size of 1 below.
    assigned.GetRegions().push_back(new LocatorRegion());
    assigned = copy;
    const LocatorRegions& self = assigned;
    // Assignment to itself: deleting the old regions before copying would destroy the very ones to
    // be copied.
    assigned = self;
    ASSERT_EQ(assigned.GetRegions().size(), 1u);
    EXPECT_EQ(assigned.GetRegions()[0]->GetName(), L"Header");
  }
  // The copies are gone; the source's region is still whole (the sanitizer
  // build reports a region freed twice or read after its deletion).
  EXPECT_EQ(source.GetRegions()[0]->GetName(), L"Header");
}

TEST(LocatorRegions, MarkLinesAndWordsInsideTheRegions) {
  XDocument* document = XDocument::Create();
  XDocRepresentation* representation = XDocRepresentation::Create();
  representation->AddPage();
  representation->AddPage();
  document->AddRepresentation(representation);
  representation->Release();
  // Page 0: two words on one line, one inside the region, one outside;
  // page 1: one word.
  const struct {
    unsigned int page;
    int32_t left;
  } placed[] = {{0, 10}, {0, 300}, {1, 10}};
  for (const auto& p : placed) {
    XDocWord* word = XDocWord::Create();
    word->SetText(L"w");
    word->SetLeft(p.left);
    word->SetTop(10);
    word->SetWidth(20);
    word->SetHeight(10);
    document->GetPage(p.page)->AddNewWord(word);
    word->Release();
  }
  // Adding words forms no lines; this call groups them, and both words at the same height give one
  // line.
  document->GetPage(0)->AnalyzeLines();
  LocatorRegions regions;
  regions.SetActivePages(0);
  auto* region = new LocatorRegion();
  region->SetLeft(0);
  region->SetTop(0);
  region->SetWidth(100);
  region->SetHeight(100);
  // In pixels the region can be compared with the word positions directly: it covers 0 to 100 in
  // both directions.
  region->SetUnits(LocatorRegions::kUnitsPixels);
  regions.GetRegions().push_back(region);
  // Pages are marked first, then the lines and words; page 1 stays at 0, and so does its word.
  regions.MarkPages(document);
  regions.MarkLinesAndWords(document);
  EXPECT_EQ(document->GetPage(0)->GetLongTag(), 1);
  EXPECT_EQ(document->GetPage(1)->GetLongTag(), 0);
  EXPECT_EQ(document->GetPage(0)->GetWord(0)->GetLongTag(), 1);
  EXPECT_EQ(document->GetPage(0)->GetWord(1)->GetLongTag(), 0);
  EXPECT_EQ(document->GetPage(1)->GetWord(0)->GetLongTag(), 0);
  ASSERT_EQ(document->GetPage(0)->GetTextLineCount(), 1u);
  // The line reaches from 10 to 320 and the region ends at 100, so it is covered only in part,
  // which gives 1. Full cover gives 2.
  EXPECT_EQ(document->GetPage(0)->GetTextLine(0)->GetLongTag(), 1);
  // Widened to cover both words, the line lies in the region whole.
  region->SetWidth(400);
  regions.MarkLinesAndWords(document);
  EXPECT_EQ(document->GetPage(0)->GetTextLine(0)->GetLongTag(), 2);
  document->Release();
}

}  // namespace
}  // namespace Tarn
