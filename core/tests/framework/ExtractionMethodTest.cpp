// The extraction method interface: the base answers that a plug-in inherits,
// the forwarding of Export/Import, copies, the knowledge-base list and the
// process-wide factory platform.
#include <gtest/gtest.h>

#include <sstream>

#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/StreamHelper.h"
#include "tarn/testing/TestPlugins.h"

namespace Tarn {
namespace {

using testing::TestLocator;
using testing::TestLocatorFactory;

// The tests drive a TestLocator through the ExtractionMethod interface to pin down what a plug-in
// gets without overriding anything, then follow factories through registration, look-up and
// removal. MethodRef holds the reference that Create returns and gives it back at the end of the
// test, also when an ASSERT leaves the test early. The factory tests share one process-wide
// platform and check positions counted from 0, so each of them has to remove what it registered
// before the next one starts.
struct MethodRef {
  TestLocator* method = TestLocator::Create();
  ~MethodRef() { method->Release(); }
};

TEST(ExtractionMethodBase, AnswersOfAMethodThatOverridesOnlyThePureOperations) {
  MethodRef ref;
  ExtractionMethod& m = *ref.method;
  std::wstring text = L"untouched";
  EXPECT_FALSE(m.CanEvaluate());
  EXPECT_TRUE(m.SupportsColor());
  EXPECT_FALSE(m.IsLocatorNeededInValidationScript());
  // The null document is deliberate input: the inherited check accepts without needing a document,
  // and it must not write to the text either, which the next line proves.
  EXPECT_TRUE(m.ValidateTrainingDocument(nullptr, 3, text));
  EXPECT_EQ(text, L"untouched");
  EXPECT_EQ(m.GetUsedKnBaseCount(), 0);
  EXPECT_FALSE(m.SupportKnowledgeBase(KBA_Default));
  EXPECT_EQ(m.CreateKnowledgeBaseAlgorithm(KBA_Default), nullptr);
  // The count asked for has no influence on the answer, not even a negative one.
  for (int32_t n : {-1, 0, 1, 12}) EXPECT_EQ(m.GetInputLocatorCount(n), 0) << n;

  // Each row pairs a member function pointer with its expected answer. A call through such a
  // pointer still dispatches virtually, so an override in TestLocator would be reached and would
  // show up as a mismatch.
  const struct {
    std::wstring (ExtractionMethod::*operation)();
    const wchar_t* answer;
  } texts[] = {
      {&ExtractionMethod::GetLocatorSubType, L""},
      {&ExtractionMethod::GetTableModelName, L""},
      {&ExtractionMethod::GetDatabaseName, L""},
      {&ExtractionMethod::GetDefaultKBFileExtension, L"kb"},
      {&ExtractionMethod::GetKBTypeDisplayName, L"<Knowledge Bases not supported>"},
  };
  for (const auto& row : texts) EXPECT_EQ((m.*row.operation)(), row.answer);
}

TEST(ExtractionMethodBase, CommandAnswersFalseAndLeavesTheResult) {
  MethodRef ref;
  // The ids are cast without a range check, so -1 and 1000 also cover values far from the small
  // ids. The result is set anew for each id, so a write by one command cannot hide behind another.
  for (int32_t id : {0, 9, 21, 22, -1, 1000}) {
    std::wstring result = L"kept";
    EXPECT_FALSE(ref.method->Command(static_cast<eCommandName>(id), L"a", L"b", result)) << id;
    EXPECT_EQ(result, L"kept");
  }
}

TEST(ExtractionMethodBase, GetInputLocatorThrowsNotSupported) {
  MethodRef ref;
  std::wstring detail = L"kept";
  try {
    // FAIL returns from the test and throws nothing, so a missing exception is reported there and
    // is not mistaken for the one caught below.
    ref.method->GetInputLocator(0, 0, detail);
    FAIL() << "no exception";
  } catch (const BaseException& e) {
    EXPECT_EQ(e.GetErrorId(), 17);
    EXPECT_EQ(e.GetMessageText(), L"GetInputLocator not supported for this locator method.");
  }
  // The detail is passed by reference, and the throw must come before anything is written to it.
  EXPECT_EQ(detail, L"kept");
}

TEST(ExtractionMethodBase, ExportWritesWhatSaveWritesAndImportReadsIt) {
  MethodRef source;
  // The non-ASCII letter makes the round trip cover wide text, not just plain ASCII.
  source.method->setting = L"Zone ä";
  source.method->number = 42;
  std::ostringstream saved, exported;
  ASSERT_TRUE(source.method->Save(&saved));
  // The path given to Export must leave no trace in the stream: the output is compared byte for
  // byte with that of Save, which gets no path at all.
  ASSERT_TRUE(source.method->Export(&exported, L"C:\\not\\used"));
  EXPECT_EQ(exported.str(), saved.str());

  // A second, fresh method is the target, so the values checked below can only have come from the
  // stream.
  MethodRef target;
  std::istringstream in(exported.str());
  ASSERT_TRUE(target.method->Import(&in, L""));
  EXPECT_EQ(target.method->setting, L"Zone ä");
  EXPECT_EQ(target.method->number, 42);

  // A stream of another version is refused by Load, and so by Import.
  std::ostringstream other;
  // The version is the first value Load reads. A stream that holds only a version one higher than
  // the current one must therefore be refused with false, not with an exception.
  StreamHelper::WriteLong(&other, TestLocator::kStreamVersion + 1);
  std::istringstream otherIn(other.str());
  EXPECT_FALSE(target.method->Import(&otherIn, L""));
}

TEST(ExtractionMethodBase, CopySharesProjectClassAndDefinition) {
  MethodRef ref;
  Project* project = Project::Create();
  LocatorDef* def = LocatorDef::Create(L"L");
  ref.method->SetProject(project);
  ref.method->SetClassId(7);
  ref.method->SetLocatorDef(def);
  // A method's destructor is protected: copy into a class that may live on
  // the stack.
  struct Copy : TestLocator {
    explicit Copy(const TestLocator& other) : TestLocator(other) {}
  } copy(*ref.method);
  // The copy holds the same pointers as its source; neither the project nor the definition is
  // duplicated.
  EXPECT_EQ(copy.GetProject(), project);
  EXPECT_EQ(copy.GetClassId(), 7u);
  EXPECT_EQ(copy.GetLocatorDef(), def);
  // Both methods still point to the definition here and are destroyed later, so a method's
  // destructor must not touch its definition.
  delete def;
  project->Release();
}

TEST(ExtractionMethodBase, KnowledgeBaseListByPosition) {
  MethodRef ref;
  ref.method->UseKnowledgeBase(L"C:\\kb\\Invoices.kb");
  // A path that is already listed is not added again. That is why Orders is found at position 1
  // below and not at 2.
  ref.method->UseKnowledgeBase(L"C:\\kb\\Invoices.kb");
  ref.method->UseKnowledgeBase(L"/data/Orders.kb");
  // The name is the path without folder and extension, and both kinds of separator count:
  // C:\kb\Invoices.kb gives Invoices, /data/Orders.kb gives Orders.
  EXPECT_EQ(ref.method->GetUsedKnBaseName(0), L"Invoices");
  EXPECT_EQ(ref.method->GetUsedKnBasePath(1), L"/data/Orders.kb");
  // Positions outside the list, here 2 with two entries and later -1, are answered without an
  // exception.
  EXPECT_EQ(ref.method->GetUsedKnBaseName(2), L"");
  // Removal closes the gap, so Orders moves from position 1 to 0. A caller must not keep positions
  // across a removal.
  ref.method->RemoveKnowledgeBase(L"C:\\kb\\Invoices.kb");
  EXPECT_EQ(ref.method->GetUsedKnBaseName(0), L"Orders");
  EXPECT_EQ(ref.method->GetUsedKnBaseName(-1), L"");
}

// A factory that counts its destructions.
class CountedFactory : public TestLocatorFactory {
 public:
  // Shared by all instances, so a test has to set it back to 0 before it counts.
  static int destroyed;
  // The constructor takes the creator's reference, so a new factory starts at a count of 1.
  // AddFactory takes over that reference, and the tests do not release the factory themselves.
  explicit CountedFactory(std::wstring name) : name_(std::move(name)) { AddRefCount(); }
  const std::wstring& GetName() const override { return name_; }
  ~CountedFactory() override { ++destroyed; }

 private:
  std::wstring name_;
};
int CountedFactory::destroyed = 0;

TEST(ExtractionMethodFactoryPlatform, EmptyPlatformHandsOutNothing) {
  // A platform of its own, separate from the process-wide one, so factories registered elsewhere
  // cannot appear in it.
  ExtractionMethodFactoryPlatform platform;
  EXPECT_EQ(platform.GetFactoryCount(), 0u);
  EXPECT_EQ(platform.GetFactory(0), nullptr);
  EXPECT_EQ(platform.GetFactoryByName(L"TestLocator"), nullptr);
}

TEST(ExtractionMethodFactoryPlatform, KeepsFactoriesUntilRemovedByName) {
  ExtractionMethodFactoryPlatform& platform = ExtractionMethodFactoryPlatform::GetFactoryPlatform();
  CountedFactory::destroyed = 0;
  auto* a = new CountedFactory(L"A");
  auto* b = new CountedFactory(L"B");
  EXPECT_EQ(platform.AddFactory(a), 0u);
  EXPECT_EQ(platform.AddFactory(b), 1u);
  EXPECT_EQ(platform.GetFactoryCount(), 2u);
  // The count is the first position past the end and gives null, not an exception.
  EXPECT_EQ(platform.GetFactory(platform.GetFactoryCount()), nullptr);
  EXPECT_EQ(platform.GetFactoryByName(L"B"), b);
  // The platform holds the one reference it was given.
  EXPECT_EQ(a->AddRefCount(), 2);
  // Both calls return the new count: 1 + 1 = 2, then back to the platform's 1.
  EXPECT_EQ(a->Release(), 1);

  // A second factory under a registered name is refused and released.
  auto* again = new CountedFactory(L"A");
  // The first registration also returned 0, so the return value alone does not show the refusal.
  // The destruction count and the factory still found at position 0 do.
  EXPECT_EQ(platform.AddFactory(again), 0u);
  EXPECT_EQ(CountedFactory::destroyed, 1);
  EXPECT_EQ(platform.GetFactory(0), a);

  platform.RemoveFactory(L"unknown");
  EXPECT_EQ(platform.GetFactoryCount(), 2u);
  // Removal gives back the platform's reference, here the last one, so the factory is destroyed at
  // once and b moves up to position 0. An unknown name, as above, changes nothing.
  platform.RemoveFactory(L"A");
  EXPECT_EQ(CountedFactory::destroyed, 2);
  EXPECT_EQ(platform.GetFactoryCount(), 1u);
  EXPECT_EQ(platform.GetFactory(0), b);
  platform.RemoveFactory(L"B");
  EXPECT_EQ(CountedFactory::destroyed, 3);
  EXPECT_EQ(platform.GetFactoryCount(), 0u);
}

TEST(ExtractionMethodFactoryPlatform, PluginRegisteredCreatedRunAndRemoved) {
  testing::RegisterTestLocator();
  const ExtractionMethodFactory* factory =
      ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"TestLocator");
  ASSERT_NE(factory, nullptr);
  ExtractionMethod* method = factory->CreateExtractionMethod();
  LocatorDef* def = LocatorDef::Create(L"Totals");
  method->SetLocatorDef(def);
  // The method itself fills in the sub-fields of its definition; the test adds none, yet finds
  // two.
  method->SetupLocatorDef(def);
  EXPECT_EQ(def->GetSubFieldCount(), 2u);
  EXPECT_EQ(def->GetSubFieldName(1), L"Setting");
  std::wstring message;
  eWarningType level = WT_None;
  EXPECT_TRUE(method->ValidateDefinition(message, level));
  method->Release();
  delete def;
  testing::UnregisterTestLocator();
  EXPECT_EQ(ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"TestLocator"), nullptr);
}

}  // namespace
}  // namespace Tarn
