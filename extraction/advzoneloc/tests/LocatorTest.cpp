// The locator as the host sees it: registration and factory, the module
// texts, the method answers, commands, validation, deletion notices, test
// options, and definitions kept by a project file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AdvZoneLocTestSupport.h"
#include "tarn/AdvZoneLocFactory.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/LocatorRegions.h"
#include "tarn/ClassNode.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/LocatorDef.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/platform/Base64.h"
#include "tarn/platform/Files.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace Tarn;
using advzoneloc_test::LocatorRef;
using advzoneloc_test::ProjectRef;
namespace fs = std::filesystem;

TEST(Factory, TextsStayEmptyUntilTheFirstLocator) {
  // The same factory pointer is read before and after CreateExtractionMethod, so it is the create
  // call that fills in the display name and the description. GetName answers without a locator.
  RegisterAdvZoneLoc();
  const ExtractionMethodFactory* factory =
      ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"AdvZone");
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->GetName(), L"AdvZone");
  EXPECT_EQ(AdvZoneLocFactory::GetFactoryName(), L"AdvZone");
  EXPECT_EQ(factory->GetDisplayName(), L"");
  EXPECT_EQ(factory->GetDescription(), L"");
  ExtractionMethod* method = factory->CreateExtractionMethod();
  ASSERT_NE(dynamic_cast<AdvZoneLoc*>(method), nullptr);
  EXPECT_EQ(factory->GetDisplayName(), L"Advanced Zone Locator");
  EXPECT_EQ(factory->GetDescription(), L"Locates zones on a document.");
  EXPECT_EQ(method->GetName(), L"AdvZone");
  EXPECT_EQ(method->GetDisplayName(), L"Advanced Zone Locator");
  // The created method comes with a reference that the test must give back, here before the
  // factory is unregistered.
  method->Release();
  UnregisterAdvZoneLoc();
  // After unregistering, a lookup by name answers null, and the factory pointer fetched above is
  // no longer used.
  EXPECT_EQ(ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"AdvZone"), nullptr);
}

TEST(Locator, MethodAnswers) {
  LocatorRef locator;
  EXPECT_EQ(locator->GetRequiredFieldType(), 1);
  EXPECT_TRUE(locator->CanLocate());
  EXPECT_FALSE(locator->CanExtract());
  EXPECT_FALSE(locator->NeedsOCR());
  EXPECT_FALSE(locator->SupportsColor());
  EXPECT_FALSE(locator->SupportTraining(0));
  EXPECT_TRUE(locator->SupportCharacterInfo());
  try {
    locator->Locate(nullptr, nullptr);
    // Reached only when Locate returns normally: a null document has to end in an exception, not
    // in a silent return.
    FAIL();
  } catch (const BaseException& e) {
    EXPECT_EQ(e.GetErrorId(), 1);  // no document
  }
  try {
    // The value lies above the int32_t range, so the cast yields a negative number with the same
    // bits. The expected text shows those bits again as eight hex digits.
    AdvZoneLoc::ThrowException(static_cast<int32_t>(0x80004005u));
  } catch (const LocatorException& e) {
    EXPECT_EQ(e.GetErrorId(), 17);
    EXPECT_EQ(e.GetMessageText(), L"Advanced Zone Locator: Recognize failed with error 0x80004005 (Unspecified error).");
  }
}

TEST(Locator, SetupLocatorDefDeclaresTheSubfields) {
  LocatorRef locator;
  LocatorDef* def = LocatorDef::Create(L"Zones");
  // Starting from five sub-fields makes the zero below meaningful: a locator without a definition
  // clears the count instead of leaving the old one.
  def->SetSubFieldCount(5);
  locator->SetupLocatorDef(def);
  EXPECT_EQ(def->GetSubFieldCount(), 0u);
  advzoneloc_test::FillDefinition(locator.locator, 1, -1);
  locator->SetupLocatorDef(def);
  ASSERT_EQ(def->GetSubFieldCount(), 2u);
  EXPECT_EQ(def->GetSubFieldName(0), L"Total");
  EXPECT_EQ(def->GetSubFieldName(1), L"Check");
  // The same value that GetRequiredFieldType answers.
  EXPECT_EQ(def->GetFieldType(), 1);
  delete def;
}

TEST(Locator, CommandsAskWhetherProfilesAreUsed) {
  LocatorRef locator;
  advzoneloc_test::FillDefinition(locator.locator, 5, 3);  // zone 1 uses 5; zone 0 and the text anchor use cleanup 3
  AdvZoneLocAnchorZone* anchor = locator->GetAnchorZones()->GetItem(0);
  // Profile 8 is set on the anchor alone, so a case asking for 8 depends only on whether that
  // anchor's type uses recognition.
  anchor->SetRecogProfileId(8);
  struct Case {
    eCommandName command;
    const wchar_t* argument;
    AdvZoneLocAnchorType anchorType;
    // False resets the cleanup profile of zone 0 to -1, which leaves the anchor as the only
    // possible user of profile 3.
    bool zoneCleanup;
    bool expected;
  };
  // The argument is parsed as a number: a leading space is accepted, while an empty text, leading
  // letters or a value beyond 32 bits count as not used. Recognition profiles count for a text
  // anchor but not for a line pattern, whereas a cleanup profile also counts for a black box. The
  // last case asks with a profile that is in use, but through a command that answers false.
  const Case cases[] = {
      {CMD_IsRecogProfileUsed, L"5", AZLAT_Text, true, true},
      {CMD_IsRecogProfileUsed, L"-2", AZLAT_Text, true, true},
      {CMD_IsRecogProfileUsed, L"8", AZLAT_Text, true, true},            // only the text anchor
      {CMD_IsRecogProfileUsed, L"8", static_cast<AdvZoneLocAnchorType>(3), true, false},  // a line pattern
      {CMD_IsRecogProfileUsed, L"6", AZLAT_Text, true, false},
      {CMD_IsRecogProfileUsed, L" 5", AZLAT_Text, true, true},
      {CMD_IsRecogProfileUsed, L"abc", AZLAT_Text, true, false},
      {CMD_IsRecogProfileUsed, L"", AZLAT_Text, true, false},
      {CMD_IsRecogProfileUsed, L"99999999999", AZLAT_Text, true, false},
      {CMD_IsCleanupProfileUsed, L"3", AZLAT_Text, true, true},
      {CMD_IsCleanupProfileUsed, L"3", AZLAT_SolidBlackBox, false, true},  // only an anchor of type 12
      {CMD_IsCleanupProfileUsed, L"4", AZLAT_Text, true, false},
      {CMD_IsCleanupProfileUsed, L"x3", AZLAT_Text, true, false},
      {CMD_LocatorRenamed, L"5", AZLAT_Text, true, false},
  };
  for (const Case& c : cases) {
    // Anchor type and zone cleanup are both set anew for each case, so no case depends on the one
    // before it.
    anchor->SetAnchorType(c.anchorType);
    locator->GetZones()->GetItem(0)->SetCleanupProfileId(c.zoneCleanup ? 3 : -1);
    // The command answers through its return value alone; the marker text shows that the result
    // string is left as it was.
    std::wstring result = L"untouched";
    EXPECT_EQ(locator->Command(c.command, c.argument, L"", result), c.expected) << c.command << " " << c.argument;
    EXPECT_EQ(result, L"untouched");
  }
}

TEST(Locator, DeletionNoticesRemoveEveryMappingOfTheItem) {
  LocatorRef locator;
  advzoneloc_test::FillDefinition(locator.locator, 1, -1);
  // With this mapping zone 0 leads to sub-fields 0 and 1 while zone 1 still leads to sub-field 1,
  // so removing only the first match would leave one behind.
  AdvZoneLocMapping* extra = AdvZoneLocMapping::Create();
  extra->SetZoneId(0);
  extra->SetSubfieldId(1);
  locator->GetMappings()->AppendItem(extra);
  // The list keeps its own reference, so the test can drop the one it got from Create.
  extra->Release();
  // Zone 0 is mapped to two sub-fields and one anchor zone.
  locator->ZoneDeleted(0);
  EXPECT_EQ(locator->GetMappings()->GetCount(), 1u);
  EXPECT_EQ(locator->GetMappings()->GetItem(0)->GetZoneId(), 1);
  EXPECT_EQ(locator->GetAnchorMappings()->GetCount(), 0u);
  // A notice clears mappings only. The zone itself stays in its list, and removing it is left to
  // the caller.
  EXPECT_EQ(locator->GetZones()->GetCount(), 2u);
  locator->SubFieldDeleted(1);
  // The one mapping left was zone 1 to sub-field 1, so this notice empties the list.
  EXPECT_EQ(locator->GetMappings()->GetCount(), 0u);
  advzoneloc_test::FillDefinition(locator.locator, 1, -1);
  locator->AnchorZoneDeleted(1);  // the new anchor zone has id 1
  // The surviving mapping belongs to anchor zone 0, as the next notice shows by emptying the list.
  EXPECT_EQ(locator->GetAnchorMappings()->GetCount(), 1u);
  locator->AnchorZoneDeleted(0);
  EXPECT_EQ(locator->GetAnchorMappings()->GetCount(), 0u);
  EXPECT_EQ(locator->GetAnchorZones()->GetCount(), 2u);
}

TEST(Locator, MarkPagesOnlyWithOcrRegistration) {
  // Runs through every combination of the three mode bits. A fresh document per round keeps a mark
  // from one mode out of the next.
  for (int32_t modes = 0; modes < 8; ++modes) {
    LocatorRef locator;
    locator->SetRegModes(modes);
    CDocument* document = CDocument::Create();
    document->AddPage();
    document->AddPage();
    LocatorRegions regions;
    // The value 1 selects the page with index 1 and not page 0, so it is not read as a bit mask
    // here.
    regions.SetActivePages(1);
    locator->MarkPages(document, &regions);
    // Bit 4 alone decides: modes 4 to 7 mark the page, modes 0 to 3 do not.
    const bool marked = (modes & 4) != 0;
    // The mark is bit 0 of the page's long tag; masking keeps other bits out of the comparison.
    EXPECT_EQ(document->GetPage(1)->GetLongTag() & 1, marked ? 1 : 0) << modes;
    EXPECT_EQ(document->GetPage(0)->GetLongTag() & 1, 0) << modes;
    document->Release();
  }
}

TEST(Locator, UseFeature) {
  struct Case {
    TestOptions options, feature;
    bool expected;
  };
  // Without kTestRun the answer is true even if the feature's bit is missing, as with
  // kTestKeepImages | kTestCleanup asked for kTestBlankOut. With kTestRun every requested bit must
  // be set, so cleanup alone does not satisfy cleanup plus blank-out.
  const Case cases[] = {{0, kTestCleanup, true},          {kTestRun, kTestCleanup, false},
                        {kTestRun | kTestCleanup, kTestCleanup, true},
                        {kTestRun | kTestCleanup, kTestCleanup | kTestBlankOut, false},
                        {kTestKeepImages | kTestCleanup, kTestBlankOut, true},
                        {kTestRun | 63u, kTestBorderFit | kTestBlankOut, true}};
  for (const Case& c : cases) EXPECT_EQ(AdvZoneLoc::UseFeature(c.options, c.feature), c.expected);
}

TEST(Locator, ValidateDefinitionChecksReferenceAnchorsAndSubfields) {
  tarn::testing::TempFolder temp;
  ProjectRef project;
  // The Samples folder with the reference is looked up below this path, so it must be set before
  // validation.
  project->SetProjectPath(advzoneloc_test::SystemPath(temp.path().string()));
  ClassNode* root = ClassNode::Create(0, L"Root", project.project);
  project->SetRootClass(root);
  LocatorRef locator;
  locator->SetProject(project.project);
  LocatorDef* def = LocatorDef::Create(L"Zones");
  locator->SetLocatorDef(def);
  advzoneloc_test::FillDefinition(locator.locator, 1, -1);
  std::wstring message;
  // A value that is no real warning level. It is still 77 after the last call, which shows that
  // validation reports through its result and the message and leaves the level alone.
  eWarningType level = static_cast<eWarningType>(77);
  EXPECT_FALSE(locator->ValidateDefinition(message, level));
  EXPECT_EQ(message, L"No reference image set.");
  // The root class's reference lies directly in the Samples folder.
  fs::create_directories(temp.path() / "Samples");
  // For validation it is enough that the file exists. Its content is no document, which the
  // GetXDocRef check at the end relies on.
  std::ofstream(temp.path() / "Samples" / "Sample0.xdc") << "x";
  // New anchor zones start out invalid, so these two are reported by name in list order. The
  // anchor from FillDefinition is valid and not listed.
  for (const wchar_t* name : {L"Top", L"Side"}) {
    AdvZoneLocAnchorZone* anchor = AdvZoneLocAnchorZone::Create();
    anchor->SetName(name);
    locator->GetAnchorZones()->AppendItem(anchor);
    anchor->Release();
  }
  EXPECT_FALSE(locator->ValidateDefinition(message, level));
  EXPECT_EQ(message, L"Invalid anchors:Top, Side");
  // Item 0 is the anchor from FillDefinition; items 1 and 2 are Top and Side.
  locator->GetAnchorZones()->GetItem(1)->ResetInvalid();
  locator->GetAnchorZones()->GetItem(2)->ResetInvalid();
  // Puts the locator's sub-fields into the definition, which had none so far; the sub-field check
  // needs them there.
  locator->SetupLocatorDef(def);
  message.clear();
  EXPECT_TRUE(locator->ValidateDefinition(message, level));
  // Sub-field 1 was Check, so both are now called Total and the definition no longer agrees with
  // the locator.
  def->SetSubFieldName(1, L"Total");
  EXPECT_FALSE(locator->ValidateDefinition(message, level));
  EXPECT_EQ(level, 77);
  delete def;
  // A reference that does not read as a document gives no document.
  EXPECT_EQ(locator->GetXDocRef(), nullptr);
  // This locator has no project to find a reference in. CheckXDocRef throws in that case.
  LocatorRef orphan;
  EXPECT_THROW(orphan->CheckXDocRef(), BaseException);
}

// Several classes and locators in one project file: every definition comes
// back byte for byte.
TEST(Locator, ProjectFileKeepsEveryDefinition) {
  // Loading a project creates its locators through the factory registered by name, so the
  // registration has to last until the end of the test.
  advzoneloc_test::Registrations registrations;
  tarn::testing::TempFolder temp;
  const std::wstring folder = advzoneloc_test::SystemPath((temp.path() / "Project").string());
  std::vector<std::string> saved;
  {
    ProjectRef project;
    ClassNode* root = ClassNode::Create(0, L"Root", project.project);
    ClassNode* invoices = ClassNode::Create(1, L"Invoices", project.project);
    ClassNode* orders = ClassNode::Create(2, L"Orders", project.project);
    ClassNode* classes[] = {root, invoices, orders};
    // Runs from 0 to 5 over the six locators and feeds the profile ids and the registration modes,
    // so a definition loaded into the wrong place shows as different bytes.
    int32_t n = 0;
    for (ClassNode* node : classes) {
      for (int k = 0; k < 2; ++k) {
        LocatorDef* def = LocatorDef::Create(L"Zones" + std::to_wstring(k));
        AdvZoneLoc* locator = AdvZoneLoc::Create();
        locator->SetProject(project.project);
        locator->SetClassId(node->GetClassId());
        locator->SetLocatorDef(def);
        advzoneloc_test::FillDefinition(locator, n, n - 1);
        // The increment must come last, since FillDefinition above uses the same n.
        locator->SetRegModes(n++);
        locator->SetupLocatorDef(def);
        def->SetLocatorMethod(locator, L"AdvZone");
        // Taken after the last setter, so the bytes match what the project writes later.
        saved.push_back(advzoneloc_test::SaveBytes(locator));
        // The definition holds a reference to its method by now, which keeps the locator alive
        // until the project is saved.
        locator->Release();
        node->AddLocator(def);
      }
    }
    // Orders sits below Invoices and Invoices below the root, so saving and loading have to follow
    // nested children.
    invoices->AddChild(orders);
    root->AddChild(invoices);
    project->SetRootClass(root);
    project->Save(folder);
  }
  ProjectRef loaded;
  ASSERT_TRUE(loaded->Load(folder));
  // Fetched in the order in which they were saved, so that one running index fits: class 1 with
  // locator 0 is saved[2].
  ClassNode* classes[] = {loaded->GetClassByID(0), loaded->GetClassByID(1), loaded->GetClassByID(2)};
  size_t i = 0;
  for (ClassNode* node : classes) {
    ASSERT_NE(node, nullptr);
    for (unsigned int k = 0; k < 2; ++k) {
      auto* locator = dynamic_cast<AdvZoneLoc*>(node->GetLocatorByIndex(k)->GetLocatorMethod());
      ASSERT_NE(locator, nullptr);
      // Comparing the saved form covers the whole definition, including fields no getter is called
      // for here.
      EXPECT_EQ(advzoneloc_test::SaveBytes(locator), saved[i++]);
    }
  }
}

// A project file whose zone locator definition is cut short: the project
// refuses the file and keeps what it had.
TEST(Locator, ProjectRefusesABrokenDefinitionAndKeepsItsContent) {
  advzoneloc_test::Registrations registrations;
  tarn::testing::TempFolder temp;
  const std::wstring folder = advzoneloc_test::SystemPath((temp.path() / "Project").string());
  std::string definition;
  {
    ProjectRef project;
    ClassNode* root = ClassNode::Create(0, L"Root", project.project);
    LocatorDef* def = LocatorDef::Create(L"Zones");
    AdvZoneLoc* locator = AdvZoneLoc::Create();
    locator->SetProject(project.project);
    locator->SetLocatorDef(def);
    advzoneloc_test::FillDefinition(locator, 0, -1);
    def->SetLocatorMethod(locator, L"AdvZone");
    definition = advzoneloc_test::SaveBytes(locator);
    locator->Release();
    root->AddLocator(def);
    project->SetRootClass(root);
    // A marker for the later check that a refused file has not replaced the project's own data.
    project->SetDescription(L"good");
    project->Save(folder);
  }
  std::string file;
  ASSERT_TRUE(tarn::platform::ReadWholeFile(folder + L"\\Project.xml", file));
  const std::string encoded = tarn::platform::Base64Encode(definition);
  // The definition stands in the file as one unbroken Base64 text. Without this check a failed
  // find would make the replace below throw.
  ASSERT_NE(file.find(encoded), std::string::npos);
  // The first variant ends halfway through the definition. The second keeps the first four bytes
  // and adds a single stray byte, so it ends right after the start.
  const std::string broken[] = {definition.substr(0, definition.size() / 2),
                                definition.substr(0, 4) + std::string(1, '\x7f')};
  // One project serves both rounds, so the second refusal is also tested against content that
  // already survived the first.
  ProjectRef loaded;
  ASSERT_TRUE(loaded->Load(folder));
  for (const std::string& bytes : broken) {
    std::string changed = file;
    // Encoding the damaged bytes again keeps the file itself well formed, so only the locator
    // definition is at fault.
    changed.replace(changed.find(encoded), encoded.size(), tarn::platform::Base64Encode(bytes));
    ASSERT_TRUE(tarn::platform::WriteWholeFile(folder + L"\\Broken.xml", changed));
    try {
      loaded->Load(folder + L"\\Broken.xml");
      // Records the failure without leaving the test, so the checks on the kept content still run.
      ADD_FAILURE();
    } catch (const FileIOException& e) {
      EXPECT_EQ(e.GetErrorId(), 2004);
    }
    EXPECT_EQ(loaded->GetDescription(), L"good");
    auto* locator = dynamic_cast<AdvZoneLoc*>(loaded->GetRootClass()->GetLocator(L"Zones")->GetLocatorMethod());
    ASSERT_NE(locator, nullptr);
    EXPECT_EQ(advzoneloc_test::SaveBytes(locator), definition);
  }
}

}  // namespace
