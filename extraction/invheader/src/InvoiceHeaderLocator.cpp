// The invoice header locator's definition: creation and defaults, the
// sub-field layout, validation, host commands, input locators, the tax,
// GeoID and currency lists and the upgrade of the own tax list.
#include "tarn/InvoiceHeaderLocator.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <new>

#include "internal/InvHeaderLocStrings.h"
#include "tarn/CountrySetting.h"
#include "tarn/Exceptions.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/StringUtils.h"
#include "tarn/evaluators/EvaluatorSupport.h"

namespace Tarn {

namespace Text = detail::InvHeaderLocText;

InvoiceHeaderLocator* InvoiceHeaderLocator::Create() {
  return detail::Counted(new (std::nothrow) InvoiceHeaderLocator());
}

// Creates the four keyword lists up front, so Save and Load can use them without a null test. The
// loop variable is a reference to the pointer because the array itself has to be filled. The field
// names start as the table's defaults until Load replaces them.
InvoiceHeaderLocator::InvoiceHeaderLocator() {
  for (KeywordList*& list : m_keywords) list = KeywordList::Create();
  for (int32_t i = 0; i < kSubFieldCount; ++i)
    m_fieldNames.push_back(detail::InvHeaderLocStrings().Get(Text::kFirstFieldName + unsigned(i)));
}

InvoiceHeaderLocator::~InvoiceHeaderLocator() {
  for (KeywordList* list : m_keywords)
    if (list != nullptr) list->Release();
  // Each entry holds the reference from Currency::Create, which AddCurrency left with the list.
  for (Currency* c : m_currencies) c->Release();
}

// Gives the definition the same layout that Locate builds in the result: one sub-field per name,
// in index order. The size of the name list is tested first, so an inconsistent locator leaves def
// unchanged.
void InvoiceHeaderLocator::SetupLocatorDef(LocatorDef* def) {
  if (m_fieldNames.size() != size_t(kSubFieldCount)) throw BaseException(17, L"Inconsistent field array");
  if (def == nullptr) throw BaseException(ErrorId::kMissingObject);
  def->SetFieldType(eExtractionFieldType(2));
  def->ClearSubFields();
  def->SetSubFieldCount(kSubFieldCount);
  for (int32_t i = 0; i < kSubFieldCount; ++i) def->SetSubFieldName(unsigned(i), m_fieldNames[size_t(i)]);
}

// Every active group needs an input locator; an inactive one may leave its name empty. The first
// gap found sets the message, in the order invoice number, order number, date, amount. After that
// the locator definition checks its own sub-fields. The warning level is never set.
bool InvoiceHeaderLocator::ValidateDefinition(std::wstring& message, eWarningType& /*level*/) {
  const struct {
    bool active;
    const std::wstring& name;
    unsigned int text;
  } checks[] = {{m_invoiceNumbersActive, m_invoiceNumbersLocatorName, Text::kNoInvoiceNumberLocator},
                {m_orderNumbersActive, m_orderNumbersLocatorName, Text::kNoOrderNumberLocator},
                {m_datesActive, m_datesLocatorName, Text::kNoDateLocator},
                {m_amountsActive, m_amountsLocatorName, Text::kNoAmountLocator}};
  for (const auto& c : checks)
    if (c.active && c.name.empty()) {
      message = detail::InvHeaderLocStrings().Get(c.text);
      return false;
    }
  LocatorDef* def = GetLocatorDef();
  if (def == nullptr) throw BaseException(ErrorId::kMissingObject);
  return def->ValidateSubFields(message);
}

// Keeps stored names in step with the host. For a rename, a is the old name and b the new one,
// compared exactly, including case. Queries answer through the return value and leave result
// untouched; unknown commands go to the base class.
bool InvoiceHeaderLocator::Command(eCommandName command, const std::wstring& a, const std::wstring& b,
                                   std::wstring& result) {
  std::wstring* inputs[] = {&m_amountsLocatorName, &m_datesLocatorName, &m_orderNumbersLocatorName,
                            &m_invoiceNumbersLocatorName};
  switch (int32_t(command)) {
    case CMD_LocatorRenamed:
      // Does not stop at the first match, since one locator may feed several inputs.
      for (std::wstring* name : inputs)
        if (*name == a) *name = b;
      return true;
    case CMD_LocatorDeleted:
      // An emptied name makes ValidateDefinition report a missing locator if the group is active.
      for (std::wstring* name : inputs)
        if (*name == a) name->clear();
      return true;
    case CMD_FormatterRenamed:
      if (m_amountFormatterName == a) m_amountFormatterName = b;
      if (m_dateFormatterName == a) m_dateFormatterName = b;
      return true;
    case CMD_IsFormatterUsed:
      return m_amountFormatterName == a || m_dateFormatterName == a;
    case CMD_IsCountryUsed: {
      // Read as "%d" reads it: leading white space, a sign, digits; a text
      // without a number is id 0.
      int id = 0;
      // Digits followed by other text still count, so "12ab" is read as 12.
      if (std::swscanf(a.c_str(), L"%d", &id) != 1) id = 0;
      return GeoIDExists(id);
    }
    case CMD_UpgradeTaxList:
      UpgradeTaxtToCountrySetting();
      return true;
    default:
      return ExtractionMethod::Command(command, a, b, result);
  }
}

// Maps a sub-field index to the locator that supplies it. Both dates share one locator, as do the
// totals, net values and tax amounts. The tax rates (7 and 11) and the currency (12) have no input
// and yield an empty name; an index outside 0 to 12 throws.
std::wstring InvoiceHeaderLocator::GetInputLocatorName(int32_t subField) const {
  switch (subField) {
    case 0:
      return m_orderNumbersLocatorName;
    case 1:
    case 3:
      return m_datesLocatorName;
    case 2:
      return m_invoiceNumbersLocatorName;
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
      return m_amountsLocatorName;
    case 7:
    case 11:
    case 12:
      return std::wstring();
    default:
      throw OutOfBoundsException(8, subField, 12);
  }
}

// An input that could exist but has no name configured counts as 0, the same as a sub-field
// without input.
int32_t InvoiceHeaderLocator::GetInputLocatorCount(int32_t subField) {
  return GetInputLocatorName(subField).empty() ? 0 : 1;
}

// There is at most one input, so only index 0 is accepted, and only when a name is configured. The
// stored name is split: the locator part is returned and the rest goes to subName. Call
// GetInputLocatorCount first to avoid the exception.
std::wstring InvoiceHeaderLocator::GetInputLocator(int32_t subField, int32_t index, std::wstring& subName) {
  std::wstring name = GetInputLocatorName(subField);
  if (name.empty() || index != 0) throw OutOfBoundsException(8, index, 0);
  std::wstring locator;
  SplitLocatorName(name, locator, subName);
  return locator;
}

void InvoiceHeaderLocator::AddCurrency(std::wstring abbreviation, std::wstring result) {
  Currency* c = Currency::Create(std::move(abbreviation), std::move(result));
  m_currencies.push_back(c);  // the list keeps Create's reference
}

void InvoiceHeaderLocator::DeleteCurrency(unsigned int index) {
  if (index >= m_currencies.size()) throw OutOfBoundsException(8, int32_t(index), int32_t(m_currencies.size()));
  // Gives back the list's reference before the pointer is erased. A caller still holding a pointer
  // from GetCurrency needs a reference of its own.
  m_currencies[index]->Release();
  m_currencies.erase(m_currencies.begin() + index);
}

Currency* InvoiceHeaderLocator::GetCurrency(unsigned int index) const {
  if (index >= m_currencies.size()) throw OutOfBoundsException(8, int32_t(index), int32_t(m_currencies.size()));
  return m_currencies[index];
}

void InvoiceHeaderLocator::DeleteTax(unsigned int index) {
  if (index >= m_taxes.size()) throw OutOfBoundsException(8, int32_t(index), int32_t(m_taxes.size()));
  m_taxes.erase(m_taxes.begin() + index);
}

double InvoiceHeaderLocator::GetTax(unsigned int index) const {
  if (index >= m_taxes.size()) throw OutOfBoundsException(8, int32_t(index), int32_t(m_taxes.size()));
  return m_taxes[index];
}

// Refuses a duplicate, so an id occurs at most once and RemoveGeoIDByID has to erase only one
// entry. Callers that may meet a listed id test GeoIDExists first, as Load does.
void InvoiceHeaderLocator::AddGeoID(int32_t id) {
  if (GeoIDExists(id)) throw BaseException(1);
  m_geoIds.push_back(id);
}

void InvoiceHeaderLocator::RemoveGeoID(unsigned int index) {
  if (index >= m_geoIds.size()) throw OutOfBoundsException(8, int32_t(index), int32_t(m_geoIds.size()));
  m_geoIds.erase(m_geoIds.begin() + index);
}

// Takes the id itself, whereas RemoveGeoID takes a position in the list. An id that is not listed
// throws.
void InvoiceHeaderLocator::RemoveGeoIDByID(int32_t id) {
  auto it = std::find(m_geoIds.begin(), m_geoIds.end(), id);
  if (it == m_geoIds.end()) throw BaseException(1);
  m_geoIds.erase(it);
}

bool InvoiceHeaderLocator::GeoIDExists(int32_t id) const {
  return std::find(m_geoIds.begin(), m_geoIds.end(), id) != m_geoIds.end();
}

int32_t InvoiceHeaderLocator::GetGeoID(unsigned int index) const {
  if (index >= m_geoIds.size()) throw OutOfBoundsException(8, int32_t(index), int32_t(m_geoIds.size()));
  return m_geoIds[index];
}

// Moves the own tax rates into a country setting: an equivalent one of the project is reused,
// otherwise a new one is added. Either way its id ends up in the GeoID list and the own rates are
// cleared. Save calls this only when there are own rates, but the host command also runs it with
// none, and then a setting without rates is found or created.
void InvoiceHeaderLocator::UpgradeTaxtToCountrySetting() {
  Project* project = GetProject();
  if (project == nullptr) throw BaseException(ErrorId::kMissingObject);
  const bool ownEmpty = m_taxes.empty();
  // The setting that now carries the own rates is named unless the
  // definition already lists it: AddGeoID would refuse the id, and Save,
  // which runs this upgrade, could not write the definition.
  auto list = [this](int32_t id) {
    if (!GeoIDExists(id)) AddGeoID(id);
  };
  for (unsigned int i = 0; i < project->GetCountrySettingCount(); ++i) {
    CountrySetting* s = project->GetCountrySetting(i);
    // A setting qualifies with the same number of rates, a rounding error of 0.02 within 1e-5 and
    // a suitable tax model. The tolerance is there because doubles are compared.
    bool match = s->GetTaxCount() == m_taxes.size() && std::fabs(0.02 - s->GetMaxRoundingError()) <= 1e-5 &&
                 (ownEmpty ? s->GetTaxModel() != 0 : s->GetTaxModel() != 1);
    // Own rates are percentages and the setting holds fractions, so 19.0 is looked up as 0.19. The
    // first missing rate ends the search.
    for (size_t r = 0; match && r < m_taxes.size(); ++r) match = s->HasTax(m_taxes[r] / 100.0);
    if (match) {
      // The id is listed before the rates are cleared, so they are not lost if listing throws.
      list(s->GetGeoID());
      ClearTaxes();
      return;
    }
  }
  CountrySetting* setting = CountrySetting::Create();
  // The new setting gets its id before the project receives it.
  setting->SetGeoID(project->GetNextDummyCountrySettingID());
  setting->SetMaxRoundingError(0.02);
  for (double r : m_taxes) setting->AddTax(r / 100.0);
  setting->SetTaxModel(ownEmpty ? TM_NoTax : TM_Rates);
  try {
    project->AddCountrySetting(setting);
  } catch (...) {
    // The own rates are still in place at this point, so a failed upgrade loses nothing.
    setting->Release();
    throw;
  }
  // Read while the local reference still holds the setting.
  const int32_t id = setting->GetGeoID();
  setting->Release();  // the project keeps its own reference
  list(id);
  ClearTaxes();
}

}  // namespace Tarn
