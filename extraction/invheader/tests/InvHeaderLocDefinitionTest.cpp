// The invoice header locator's definition: defaults, sub-field layout,
// validation, commands, input locators, lists and the tax-list upgrade.
#include <gtest/gtest.h>

#include <memory>

#include "InvHeaderLocTestDoc.h"
#include "tarn/Exceptions.h"
#include "tarn/LocatorDef.h"

namespace Tarn {
namespace {

// Holds the reference that Create hands out and gives it back at the end of the scope, even when
// an ASSERT leaves the test early. Use it as a local and do not copy it, since each destructor
// calls Release once.
struct LocatorRef {
  InvoiceHeaderLocator* p = InvoiceHeaderLocator::Create();
  ~LocatorRef() { p->Release(); }
  InvoiceHeaderLocator* operator->() { return p; }
};

TEST(InvoiceHeaderLocator, NamesDefaultsAndSubFields) {
  LocatorRef loc;
  EXPECT_EQ(loc->GetName(), L"Invoice Headers");
  EXPECT_EQ(loc->GetDisplayName(), L"Invoice Header Locator");
  EXPECT_EQ(loc->GetDescription(), L"Locates the header data on unknown invoices");
  EXPECT_DOUBLE_EQ(loc->GetAmountsLocatorThreshold(), 0.5);
  EXPECT_TRUE(loc->GetMultipleTaxRates());
  EXPECT_FALSE(loc->GetSortAmountsByPage());
  EXPECT_TRUE(loc->CanLocate());
  EXPECT_FALSE(loc->CanEvaluate());
  // The definition is deleted through the unique_ptr, unlike the locator, which is counted by
  // references.
  std::unique_ptr<LocatorDef> owned(LocatorDef::Create(L"Header"));
  LocatorDef* def = owned.get();
  loc->SetupLocatorDef(def);
  const wchar_t* names[] = {L"Order Number", L"Order Date",  L"Invoice Number", L"Invoice Date", L"Total",
                            L"Net Value 1",  L"Tax Amount 1", L"Tax Rate 1",    L"Net Value 0",  L"Net Value 2",
                            L"Tax Amount 2", L"Tax Rate 2",  L"Currency"};
  // Stops the test here on a wrong count, because the loop below asks for the names 0 to 12 by
  // index.
  ASSERT_EQ(def->GetSubFieldCount(), 13u);
  for (unsigned int i = 0; i < 13; ++i) EXPECT_EQ(def->GetSubFieldName(i), names[i]);
  EXPECT_EQ(int(def->GetFieldType()), 2);
}

// Each case leaves out more than one rule may need, and the message shows which gap is reported
// first: invoice numbers, then order numbers, then dates, then amounts. In the third case the
// order locator is inactive, so its empty name is passed over and the missing date locator is
// reported.
TEST(InvoiceHeaderLocator, ValidationOrder) {
  struct Case {
    const wchar_t* amounts;
    const wchar_t* dates;
    const wchar_t* orders;
    const wchar_t* invoices;
    bool ordersActive;
    const wchar_t* message;
  };
  const Case cases[] = {
      {L"", L"", L"", L"", true, L"No Invoice Number Locator defined!"},
      {L"", L"", L"", L"I", true, L"No Order Number Locator defined!"},
      {L"", L"", L"", L"I", false, L"No Date Locator defined!"},
      {L"", L"D", L"O", L"I", true, L"No Amount Locator defined!"},
  };
  for (const Case& c : cases) {
    // A fresh locator for each case keeps the names of one case from filling the gaps of the next.
    LocatorRef loc;
    loc->SetAmountsLocatorName(c.amounts);
    loc->SetDatesLocatorName(c.dates);
    loc->SetOrderNumbersLocatorName(c.orders);
    loc->SetInvoiceNumbersLocatorName(c.invoices);
    loc->SetOrderNumbersLocatorActive(c.ordersActive);
    std::wstring message;
    eWarningType level{};
    EXPECT_FALSE(loc->ValidateDefinition(message, level));
    EXPECT_EQ(message, c.message);
  }
  // The counterpart to the cases above: the locator as the test document sets it up has to pass
  // validation.
  testing::InvoiceDoc doc;
  std::wstring message;
  eWarningType level{};
  EXPECT_TRUE(doc.locator->ValidateDefinition(message, level)) << message;
}

TEST(InvoiceHeaderLocator, CommandsAndInputLocators) {
  LocatorRef loc;
  loc->SetAmountsLocatorName(L"A");
  // Amounts and dates share the name A on purpose, so that a single rename or delete command has
  // to reach both settings.
  loc->SetDatesLocatorName(L"A");
  loc->SetInvoiceNumbersLocatorName(L"Inv.Number");
  loc->SetAmountFormatterName(L"F");
  loc->AddGeoID(94);
  std::wstring r;
  EXPECT_TRUE(loc->Command(CMD_LocatorRenamed, L"A", L"B", r));
  EXPECT_EQ(loc->GetAmountsLocatorName(), L"B");
  EXPECT_EQ(loc->GetDatesLocatorName(), L"B");
  EXPECT_TRUE(loc->Command(CMD_LocatorDeleted, L"B", L"", r));
  EXPECT_EQ(loc->GetDatesLocatorName(), L"");
  EXPECT_TRUE(loc->Command(CMD_FormatterRenamed, L"F", L"G", r));
  EXPECT_EQ(loc->GetAmountFormatterName(), L"G");
  EXPECT_TRUE(loc->Command(CMD_IsFormatterUsed, L"G", L"", r));
  EXPECT_FALSE(loc->Command(CMD_IsFormatterUsed, L"F", L"", r));
  EXPECT_TRUE(loc->Command(CMD_IsCountryUsed, L"94", L"", r));
  EXPECT_FALSE(loc->Command(CMD_IsCountryUsed, L"95", L"", r));
  // Text that is not a number is answered with false; an exception would fail the test.
  EXPECT_FALSE(loc->Command(CMD_IsCountryUsed, L"x", L"", r));

  // After the delete command only the invoice number locator still has a name, so sub-field 2 is
  // the one left with an input.
  for (int32_t s : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) EXPECT_EQ(loc->GetInputLocatorCount(s), 0) << s;
  EXPECT_EQ(loc->GetInputLocatorCount(2), 1);
  std::wstring sub;
  // The stored name Inv.Number is split at the dot: the locator name is returned and the sub-field
  // name comes back through the last argument.
  EXPECT_EQ(loc->GetInputLocator(2, 0, sub), L"Inv");
  EXPECT_EQ(sub, L"Number");
  EXPECT_THROW(loc->GetInputLocator(2, 1, sub), OutOfBoundsException);
  // Sub-field 0 has no input at this point, so even index 0 is out of range.
  EXPECT_THROW(loc->GetInputLocator(0, 0, sub), OutOfBoundsException);
  EXPECT_THROW(loc->GetInputLocatorCount(13), OutOfBoundsException);
  loc->SetAmountsLocatorName(L"A");
  loc->SetDatesLocatorName(L"D");
  loc->SetOrderNumbersLocatorName(L"O");
  // Index 7 is Tax Rate 1. It reports no input locator even with the amounts, dates, orders and
  // invoice numbers named.
  EXPECT_EQ(loc->GetInputLocatorCount(7), 0);
}

TEST(InvoiceHeaderLocator, ListsAndTheirErrors) {
  LocatorRef loc;
  loc->AddCurrency(L"EUR", L"EUR");
  // Currencies may repeat: the same pair added twice gives two entries. Deleting one leaves index
  // 0 as the last valid one.
  loc->AddCurrency(L"EUR", L"EUR");
  EXPECT_EQ(loc->GetCurrencyCount(), 2u);
  loc->DeleteCurrency(0);
  EXPECT_THROW(loc->GetCurrency(1), OutOfBoundsException);
  loc->AddTax(19);
  EXPECT_THROW(loc->DeleteTax(1), OutOfBoundsException);
  loc->AddGeoID(5);
  // Country IDs, unlike currencies, must be unique: a second 5 throws, and so does removing an ID
  // that is not listed.
  EXPECT_THROW(loc->AddGeoID(5), BaseException);
  EXPECT_THROW(loc->RemoveGeoIDByID(6), BaseException);
  loc->RemoveGeoIDByID(5);
  EXPECT_EQ(loc->GetGeoIDCount(), 0u);
  KeywordList* list = loc->GetInvoiceNumberKeywordList();
  InvHeaderLocKeyword* k = InvHeaderLocKeyword::Create(L"Rechnung");
  list->Add(k);
  EXPECT_EQ(k->AddRefCount(), 3);  // Create, the list, this one
  // Two releases give back the references of Create and of the count check. The list's own
  // reference keeps the keyword alive until Remove, so k must not be used after that.
  k->Release();
  k->Release();
  EXPECT_THROW(list->GetKeyword(1), OutOfBoundsException);
  list->Remove(0);
  EXPECT_EQ(list->Count(), 0u);
}

TEST(InvoiceHeaderLocator, TaxListUpgrade) {
  struct Case {
    std::vector<double> own;
    std::vector<double> existingRates;
    double tolerance;
    eTaxModel model;
    bool matches;
    bool alreadyListed = false;  // the definition lists the existing setting before the upgrade
  };
  // Own rates are percent and setting rates are fractions, so 19 and 7 match 0.19 and 0.07. An
  // additional rate, a tolerance of 0.01 or the model TM_NoTax each prevents the match, and a new
  // setting is made. An empty own list matches a setting without rates under TM_NoTax, but not
  // under TM_Rates.
  const Case cases[] = {
      {{19, 7}, {0.19, 0.07}, 0.02, TM_Rates, true},  {{19, 7}, {0.19, 0.07, 0.16}, 0.02, TM_Rates, false},
      {{19, 7}, {0.19, 0.07}, 0.01, TM_Rates, false}, {{19, 7}, {0.19, 0.07}, 0.02, TM_NoTax, false},
      {{}, {}, 0.02, TM_NoTax, true},                 {{}, {}, 0.02, TM_Rates, false},
      {{19}, {0.19}, 0.02, TM_Rates, true, true},     {{}, {}, 0.02, TM_NoTax, true, true},
  };
  for (const Case& c : cases) {
    testing::InvoiceDoc doc;
    CountrySetting* existing = CountrySetting::Create();
    existing->SetGeoID(94);
    for (double r : c.existingRates) existing->AddTax(r);
    existing->SetMaxRoundingError(c.tolerance);
    existing->SetTaxModel(c.model);
    doc.bench.project()->AddCountrySetting(existing);
    // The setting is still read from the project after this, so the project holds its own
    // reference.
    existing->Release();
    for (double r : c.own) doc.locator->AddTax(r);
    if (c.alreadyListed) doc.locator->AddGeoID(94);
    std::wstring result;
    EXPECT_TRUE(doc.locator->Command(CMD_UpgradeTaxList, L"", L"", result));
    // Whether a setting was reused or made, the own list is empty afterwards and one country ID
    // takes its place.
    EXPECT_EQ(doc.locator->GetTaxCount(), 0u);
    // In the cases that list 94 beforehand the count must stay at 1, so the upgrade may not add
    // the ID again.
    ASSERT_EQ(doc.locator->GetGeoIDCount(), 1u);
    Project* project = doc.bench.project();
    if (c.matches) {
      EXPECT_EQ(doc.locator->GetGeoID(0), 94);
      EXPECT_EQ(project->GetCountrySettingCount(), 1u);
    } else {
      ASSERT_EQ(project->GetCountrySettingCount(), 2u);
      // The existing setting keeps index 0 and the new one follows it.
      CountrySetting* made = project->GetCountrySetting(1);
      EXPECT_EQ(doc.locator->GetGeoID(0), made->GetGeoID());
      EXPECT_EQ(made->GetTaxCount(), c.own.size());
      // The own percent values are stored as fractions, for example 7 as 0.07.
      for (size_t i = 0; i < c.own.size(); ++i) EXPECT_DOUBLE_EQ(made->GetTax(unsigned(i)), c.own[i] / 100.0);
      EXPECT_EQ(made->GetTaxModel(), c.own.empty() ? TM_NoTax : TM_Rates);
      EXPECT_DOUBLE_EQ(made->GetMaxRoundingError(), 0.02);
    }
  }
}

}  // namespace
}  // namespace Tarn
