// The plug-in: registration, factory and module texts, settings, roles of
// columns, commands, input locators and the definition set-up; and the whole
// path from registration through import to a document's lookup.
#include <gtest/gtest.h>

#include "AddrEvalTesting.h"
#include "tarn/AddrEvaluatorFactory.h"
#include "tarn/Exceptions.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/LocatorDef.h"

namespace Tarn::testing {
namespace {

TEST(Plugin, RegistersAndFillsItsTextsWithTheFirstMethod) {
  RegisterAddrEvaluator();
  const ExtractionMethodFactory* factory =
      ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"AddressEval");
  ASSERT_NE(factory, nullptr);
  // The texts are empty only as long as no AddressEvaluator has been constructed in this process,
  // so a test that makes one must not run before this one.
  EXPECT_EQ(factory->GetDisplayName(), L"");
  EXPECT_EQ(factory->GetDescription(), L"");
  // Constructing the method fills the shared texts, so the factory obtained earlier now answers
  // with them.
  ExtractionMethod* method = factory->CreateExtractionMethod();
  EXPECT_EQ(method->GetName(), L"AddressEval");
  EXPECT_EQ(factory->GetDisplayName(), L"Address Evaluator");
  EXPECT_EQ(factory->GetDescription(), L"Evaluate address located by other locators.");
  EXPECT_TRUE(method->CanEvaluate());
  EXPECT_FALSE(method->CanExtract());
  EXPECT_FALSE(method->NeedsOCR());
  // The method is released before its factory is taken back. After the unregistering the name
  // finds nothing, so the factory pointer is not used again.
  method->Release();
  UnregisterAddrEvaluator();
  EXPECT_EQ(ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"AddressEval"), nullptr);
}

TEST(Plugin, EndToEndFromRegistrationToLookup) {
  RegisterAddrEvaluator();
  // Supplies the project and its folder; the evaluator it holds is not used here, as the method
  // under test comes from the registered factory.
  EvaluatorProject p;
  ExtractionMethod* created =
      ExtractionMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(L"AddressEval")->CreateExtractionMethod();
  // The factory answers with the general ExtractionMethod; the address settings are reached only
  // through the concrete type.
  auto* method = dynamic_cast<AddressEvaluator*>(created);
  ASSERT_NE(method, nullptr);
  method->SetProject(&p.project());
  method->SetDelimiterChars(L",");
  // City comes before zip here, unlike in the other tests, so sub-field 0 is the city and 1 the
  // zip: roles follow the assignment, not a fixed order.
  for (auto [column, role] : {std::pair{0, FDF_City}, std::pair{1, FDF_ZipCode}, std::pair{2, FDF_Street}}) {
    method->SetMapColumnID(column, role);
  }
  method->ImportDatabase(p.WriteSource("db.csv", L"City,Zip,Street\r\nLyon,69001,Rue de la R\u00e9publique\r\n"
                                                 L"Paris,75001,Rue de Rivoli\r\nParis,75002,Rue du Mail\r\n"));
  method->SetFieldNames({L"City", L"Zip", L"Street"});
  method->SetCityName(L"OcrCity");
  method->SetZipCode(L"OcrZip");
  method->SetStreetNumber(L"OcrStreet");
  LocatorDef* def = LocatorDef::Create(L"Address");
  // Runs after the import and SetFieldNames, since the sub-fields follow the imported columns and
  // take their names; before an import the definition would get none.
  method->SetupLocatorDef(def);
  ASSERT_EQ(def->GetSubFieldCount(), 3u);
  EXPECT_EQ(def->GetSubFieldName(2), L"Street");
  EXPECT_EQ(def->GetFieldType(), EFT_FieldGroup);

  InputDocument doc(L"Address");
  // City and street each have one wrong character, and Paris stands under two zips. The exact zip
  // 75001 leads to Rue de Rivoli rather than to Rue du Mail.
  doc.Add(L"OcrCity", L"Pari5");
  doc.Add(L"OcrZip", L"75001");
  doc.Add(L"OcrStreet", L"Rue de Rlvoli");
  method->Locate(doc.get(), def);
  XDocFieldAlternative* a = doc.Field(L"Address")->GetAlternative(0);
  EXPECT_EQ(a->GetSubField(0)->GetText(), L"Paris");
  EXPECT_EQ(a->GetSubField(1)->GetText(), L"75001");
  EXPECT_EQ(a->GetSubField(2)->GetText(), L"Rue de Rivoli");
  EXPECT_GT(a->GetConfidence(), 0.5);
  delete def;
  method->Release();
  UnregisterAddrEvaluator();
}

// The definition starts with 2 sub-fields to show that the set-up clears earlier ones: without an
// import there are no columns, so the count drops to 0.
TEST(Plugin, SetupBeforeImportGivesAnEmptyFieldGroup) {
  EvaluatorProject p;
  LocatorDef* def = LocatorDef::Create(L"Address");
  def->SetSubFieldCount(2);
  p.method().SetupLocatorDef(def);
  EXPECT_EQ(def->GetFieldType(), EFT_FieldGroup);
  EXPECT_EQ(def->GetSubFieldCount(), 0u);
  delete def;
}

TEST(Plugin, ColumnRoles) {
  EvaluatorProject p;
  AddressEvaluator& m = p.method();
  p.AssignRoles({FDF_ZipCode, FDF_City, FDF_Street, FDF_TextField, FDF_NumberField});
  eformatDatabaseField role{};
  m.GetMapColumnID(4, &role);
  EXPECT_EQ(role, FDF_NumberField);
  // Five roles were set, so column 9 lies past the table and answers with the text role instead of
  // an error. Only a negative column throws.
  m.GetMapColumnID(9, &role);
  EXPECT_EQ(role, FDF_TextField);  // past the table
  EXPECT_THROW(m.GetMapColumnID(-1, &role), OutOfBoundsException);

  // After an import the first call discards the earlier assignment.
  m.ImportDatabase(p.WriteSource("db.txt", L"a;b;c;d;e\r\n10115;Berlin;S;T;1\r\n"));
  // The first assignment after an import empties the role table and sets the field count back to
  // 0, then stores its own role. Column 1, a city before, therefore reads as text below; roles
  // must all be assigned again.
  m.SetMapColumnID(0, FDF_City);
  // Starts at -1 so that the 0 expected below can only have been written by the call.
  int32_t fields = -1;
  m.GetNumberOfDBFields(&fields);
  EXPECT_EQ(fields, 0);
  m.GetMapColumnID(0, &role);
  EXPECT_EQ(role, FDF_City);
  m.GetMapColumnID(1, &role);
  EXPECT_EQ(role, FDF_TextField);  // the old table is gone
}

// Text and number names are handed out in column order: column 3 is the first text column and
// takes Note, column 4 the first number column and takes Count. A dot splits a name into locator
// and sub-field, so Addr.City gives Addr and City.
TEST(Plugin, InputLocators) {
  EvaluatorProject p;
  AddressEvaluator& m = p.method();
  p.AssignRoles({FDF_ZipCode, FDF_City, FDF_Street, FDF_TextField, FDF_NumberField});
  m.SetZipCode(L"Zip");
  m.SetCityName(L"Addr.City");
  m.SetTextFields({L"Note"});
  m.SetNumberFields({L"Count"});
  std::wstring sub;
  EXPECT_EQ(m.GetInputLocatorCount(0), 1);
  EXPECT_EQ(m.GetInputLocator(1, 0, sub), L"Addr");
  EXPECT_EQ(sub, L"City");
  EXPECT_EQ(m.GetInputLocator(3, 0, sub), L"Note");
  EXPECT_EQ(sub, L"");
  EXPECT_EQ(m.GetInputLocator(4, 0, sub), L"Count");
  EXPECT_EQ(m.GetInputLocatorCount(2), 0);  // street without input locator
  // Two ways to be out of range: column 2 has no input locator at all, and column 0 has one, so
  // index 1 is past it. The exception reports the index asked for, 0 and then 1, with a maximum of
  // 0 in both cases.
  for (auto [column, index] : {std::pair{2, 0}, std::pair{0, 1}}) {
    try {
      m.GetInputLocator(column, index, sub);
      ADD_FAILURE() << "no exception";
    } catch (const OutOfBoundsException& error) {
      EXPECT_EQ(error.GetErrorId(), 8);
      EXPECT_EQ(error.GetCurrentIndex(), index);
      EXPECT_EQ(error.GetMaxIndex(), 0);
    }
  }
}

TEST(Plugin, CommandsRenameAndDeleteInputLocators) {
  EvaluatorProject p;
  AddressEvaluator& m = p.method();
  p.AssignRoles({FDF_ZipCode, FDF_City, FDF_TextField, FDF_TextField, FDF_TextField});
  m.SetZipCode(L"Zip");
  m.SetCityName(L"Zip.City");
  m.SetTextFields({L"A", L"B", L"C"});
  std::wstring result;
  // A command value the method does not handle answers false and changes nothing: the zip locator
  // is still called Zip for the rename that follows.
  EXPECT_FALSE(m.Command(static_cast<eCommandName>(2), L"Zip", L"x", result));
  EXPECT_TRUE(m.Command(CMD_LocatorRenamed, L"Zip", L"PostCode", result));
  std::wstring name;
  m.GetZipCode(&name);
  EXPECT_EQ(name, L"PostCode");
  m.GetCityName(&name);
  EXPECT_EQ(name, L"Zip.City");  // a name with a sub-field is a different name

  // Deleting B takes its column along: C keeps feeding column 4.
  EXPECT_TRUE(m.Command(CMD_LocatorDeleted, L"B", L"", result));
  std::vector<std::wstring> texts;
  // The list closes up to A, C although the columns do not: column 2 keeps A, column 3 has no
  // input left and column 4 keeps C. A position in this list is therefore not a count of text
  // columns after a deletion.
  m.GetTextFields(texts);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"A", L"C"}));
  std::wstring sub;
  EXPECT_EQ(m.GetInputLocator(2, 0, sub), L"A");
  EXPECT_EQ(m.GetInputLocatorCount(3), 0);
  EXPECT_EQ(m.GetInputLocator(4, 0, sub), L"C");
  // Deleting the locator that feeds the zip clears its name, and it must be given by its new name,
  // PostCode.
  EXPECT_TRUE(m.Command(CMD_LocatorDeleted, L"PostCode", L"", result));
  m.GetZipCode(&name);
  EXPECT_EQ(name, L"");
}

TEST(Plugin, SubstitutionPairs) {
  EvaluatorProject p;
  AddressEvaluator& m = p.method();
  // The first text of a pair must not be empty. An empty second text is accepted, as the pair of
  // "a" and "" shows.
  EXPECT_THROW(m.AddSubstitutionPair(L"", L"x"), BaseException);
  m.AddSubstitutionPair(L"str.", L"strasse");
  m.AddSubstitutionPair(L"a", L"");
  m.AddSubstitutionPair(L"b", L"c");
  // Removal moves the later pairs down by one, so "a" goes from index 1 to 0 and "b" from 2 to 1.
  // Index 2 is then just past the end, and both calls below refuse it.
  m.RemoveSubstitutionPair(0);
  ASSERT_EQ(m.GetSubstitutionPairCount(), 2u);
  EXPECT_EQ(m.GetSubstitutionPair(0).GetFirst(), L"a");
  EXPECT_EQ(m.GetSubstitutionPair(1).GetFirst(), L"b");
  EXPECT_THROW(m.RemoveSubstitutionPair(2), OutOfBoundsException);
  EXPECT_THROW(m.GetSubstitutionPair(2), OutOfBoundsException);
}

}  // namespace
}  // namespace Tarn::testing
