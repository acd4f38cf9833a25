// InvoiceHeaderLocator: the extraction method "Invoice Headers", which finds
// the header data of invoices of layouts never seen before. It reads the
// alternatives of four input locators of its class (amounts, dates, order
// numbers, invoice numbers) and writes 10 alternatives of 13 sub-fields:
// order number and date, invoice number and date, total, net values, tax
// amounts and rates, and the currency.
//
// How it works, per document (Locate):
//   - numbers and dates are ranked by the printed labels of four keyword
//     lists found near them (left or above), found with the fuzzy record
//     search (one query per document word against an index of the list's
//     keywords; dictionary keywords search the project dictionary's index),
//     and penalised by the labels of the opposite list;
//   - amounts are read with the project's amount formatter and combined
//     into tuples that add up (net + tax = total, with a second rate and an
//     untaxed extra amount) under the rates of the country settings the
//     definition lists, or of its own old tax list;
//   - the currency is the one printed most often, with a bonus for the one
//     printed nearest the amounts.
// Cost: the keyword search is one query per word and list; the tuple
// searches look the matching tax and sum partners up in a value-sorted
// index, so that a search costs about O(n^2 log n) in the n amount
// candidates instead of up to O(n^5); the five- and six-amount searches
// take at most kMaxTupleCandidates of the largest amounts. Results are the
// same as the plain nested loops would give on lists within the cap: the
// first combination in the loops' order wins.
//
// Definition stream: version 11 (see InvHeaderLocStream.cpp for the table of
// every version read). Strings longer than 511 characters are refused by
// Save (BaseException 17) as Load would refuse them. Own tax rates of a
// definition that has a project are moved into a country setting before a
// stream is written, as command 19 does, because versions 10 and 11 keep
// tax rates only as GeoIDs.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tarn/ExtractionMethod.h"
#include "tarn/ExtractionMethodFactory.h"
#include "tarn/InvHeaderLocConfig.h"
#include "tarn/platform/Export.h"

namespace Rivo2 {
class RecordSearch;
}

namespace Tarn {

class RecordFilter;
class XDocField;
class XDocFieldAlternative;
class XDocSubField;

class TARN_EXPORT InvoiceHeaderLocator : public ExtractionMethod {
 public:
  static constexpr int32_t kVersion = 11;
  static constexpr int32_t kSubFieldCount = 13;
  static constexpr int32_t kAlternativeCount = 10;
  // The five- and six-amount searches use at most this many candidates
  // (the largest amounts).
  static constexpr size_t kMaxTupleCandidates = 100;
  // The longest text a definition stream carries (its byte count then is
  // 1024).
  static constexpr size_t kMaxStreamText = 511;

  static const std::wstring& GetMethodName();
  static InvoiceHeaderLocator* Create();

  InvoiceHeaderLocator(const InvoiceHeaderLocator&) = delete;
  InvoiceHeaderLocator& operator=(const InvoiceHeaderLocator&) = delete;

  const std::wstring& GetName() override;
  const std::wstring& GetDisplayName() override;
  const std::wstring& GetDescription() override;
  eExtractionFieldType GetRequiredFieldType() override { return eExtractionFieldType(1); }
  void SetupLocatorDef(LocatorDef* locatorDef) override;
  void Locate(XDocument* document, LocatorDef* locatorDef) override;
  bool CanLocate() override { return true; }
  bool CanExtract() override { return false; }
  bool CanEvaluate() override { return false; }
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;
  bool NeedsOCR() override { return true; }
  bool SupportsColor() override { return true; }
  bool SupportTraining(int32_t) override { return false; }
  bool SupportCharacterInfo() override { return false; }
  void StartTraining(bool) override {}
  void TrainDocument(XDocument*, uint32_t) override {}
  void StopTraining() override {}
  void MarkPages(CDocument*, LocatorRegions*) override {}
  bool ValidateDefinition(std::wstring& message, eWarningType& level) override;
  bool IsLocatorNeededInValidationScript() override { return false; }
  bool Command(eCommandName command, const std::wstring& first, const std::wstring& second,
               std::wstring& result) override;
  int32_t GetInputLocatorCount(int32_t subField) override;
  std::wstring GetInputLocator(int32_t subField, int32_t index, std::wstring& subName) override;
  bool SupportKnowledgeBase(eKnowledgeBaseAlgo) override { return false; }

  // The input locator that feeds a sub-field (OutOfBoundsException 8
  // outside 0..12).
  std::wstring GetInputLocatorName(int32_t subField) const;

  std::wstring GetAmountFormatterName() const { return m_amountFormatterName; }
  void SetAmountFormatterName(std::wstring v) { m_amountFormatterName = std::move(v); }
  std::wstring GetDateFormatterName() const { return m_dateFormatterName; }
  void SetDateFormatterName(std::wstring v) { m_dateFormatterName = std::move(v); }
  std::wstring GetAmountsLocatorName() const { return m_amountsLocatorName; }
  void SetAmountsLocatorName(std::wstring v) { m_amountsLocatorName = std::move(v); }
  std::wstring GetDatesLocatorName() const { return m_datesLocatorName; }
  void SetDatesLocatorName(std::wstring v) { m_datesLocatorName = std::move(v); }
  std::wstring GetOrderNumbersLocatorName() const { return m_orderNumbersLocatorName; }
  void SetOrderNumbersLocatorName(std::wstring v) { m_orderNumbersLocatorName = std::move(v); }
  std::wstring GetInvoiceNumbersLocatorName() const { return m_invoiceNumbersLocatorName; }
  void SetInvoiceNumbersLocatorName(std::wstring v) { m_invoiceNumbersLocatorName = std::move(v); }
  double GetAmountsLocatorThreshold() const { return m_amountsThreshold; }
  void SetAmountsLocatorThreshold(double v) { m_amountsThreshold = v; }
  double GetDatesLocatorThreshold() const { return m_datesThreshold; }
  void SetDatesLocatorThreshold(double v) { m_datesThreshold = v; }
  double GetOrderNumbersLocatorThreshold() const { return m_orderNumbersThreshold; }
  void SetOrderNumbersLocatorThreshold(double v) { m_orderNumbersThreshold = v; }
  double GetInvoiceNumbersLocatorThreshold() const { return m_invoiceNumbersThreshold; }
  void SetInvoiceNumbersLocatorThreshold(double v) { m_invoiceNumbersThreshold = v; }
  bool GetAmountsLocatorActive() const { return m_amountsActive; }
  void SetAmountsLocatorActive(bool v) { m_amountsActive = v; }
  bool GetDatesLocatorActive() const { return m_datesActive; }
  void SetDatesLocatorActive(bool v) { m_datesActive = v; }
  bool GetOrderNumbersLocatorActive() const { return m_orderNumbersActive; }
  void SetOrderNumbersLocatorActive(bool v) { m_orderNumbersActive = v; }
  bool GetInvoiceNumbersLocatorActive() const { return m_invoiceNumbersActive; }
  void SetInvoiceNumbersLocatorActive(bool v) { m_invoiceNumbersActive = v; }
  bool GetSortAmountsByPage() const { return m_sortAmountsByPage; }
  void SetSortAmountsByPage(bool v) { m_sortAmountsByPage = v; }
  bool GetMultipleTaxRates() const { return m_multipleTaxRates; }
  void SetMultipleTaxRates(bool v) { m_multipleTaxRates = v; }

  KeywordList* GetInvoiceDateKeywordList() const { return m_keywords[KL_InvoiceDate]; }
  KeywordList* GetInvoiceNumberKeywordList() const { return m_keywords[KL_InvoiceNumber]; }
  KeywordList* GetOrderDateKeywordList() const { return m_keywords[KL_OrderDate]; }
  KeywordList* GetOrderNumberKeywordList() const { return m_keywords[KL_OrderNumber]; }

  const std::vector<std::wstring>& GetFieldNames() const { return m_fieldNames; }

  void AddCurrency(std::wstring abbreviation, std::wstring result);
  void DeleteCurrency(unsigned int index);
  Currency* GetCurrency(unsigned int index) const;
  unsigned int GetCurrencyCount() const { return static_cast<unsigned int>(m_currencies.size()); }
  void AddTax(double percent) { m_taxes.push_back(percent); }
  void DeleteTax(unsigned int index);
  double GetTax(unsigned int index) const;
  unsigned int GetTaxCount() const { return static_cast<unsigned int>(m_taxes.size()); }
  void ClearTaxes() { m_taxes.clear(); }
  void AddGeoID(int32_t id);
  void RemoveGeoID(unsigned int index);
  void RemoveGeoIDByID(int32_t id);
  bool GeoIDExists(int32_t id) const;
  int32_t GetGeoID(unsigned int index) const;
  unsigned int GetGeoIDCount() const { return static_cast<unsigned int>(m_geoIds.size()); }

  // Command 19: moves the own tax list into a country setting of the
  // project (an equal one when there is one, else a new one) and lists
  // its GeoID unless the definition already lists it.
  void UpgradeTaxtToCountrySetting();

 protected:
  InvoiceHeaderLocator();
  ~InvoiceHeaderLocator() override;

 private:
  friend class InvHeaderLocRun;

  std::wstring m_amountFormatterName;
  std::wstring m_dateFormatterName;
  std::wstring m_amountsLocatorName;
  std::wstring m_datesLocatorName;
  std::wstring m_orderNumbersLocatorName;
  std::wstring m_invoiceNumbersLocatorName;
  double m_amountsThreshold = 0.5;
  double m_datesThreshold = 0.5;
  double m_orderNumbersThreshold = 0.5;
  double m_invoiceNumbersThreshold = 0.5;
  bool m_amountsActive = true;
  bool m_datesActive = true;
  bool m_orderNumbersActive = true;
  bool m_invoiceNumbersActive = true;
  bool m_sortAmountsByPage = false;
  bool m_multipleTaxRates = true;
  KeywordList* m_keywords[4] = {};
  std::vector<std::wstring> m_fieldNames;
  std::vector<double> m_taxes;
  std::vector<int32_t> m_geoIds;
  std::vector<Currency*> m_currencies;
};

class TARN_EXPORT InvHeaderLocFactory : public ExtractionMethodFactory {
 public:
  static InvHeaderLocFactory* Create();
  static const std::wstring& GetFactoryName() { return InvoiceHeaderLocator::GetMethodName(); }
  const std::wstring& GetName() const override;
  const std::wstring& GetDisplayName() const override;
  const std::wstring& GetDescription() const override;
  ExtractionMethod* CreateExtractionMethod() const override;

 protected:
  InvHeaderLocFactory() = default;
  ~InvHeaderLocFactory() override;
};

TARN_C_EXPORT void RegisterInvHeaderLoc();
TARN_C_EXPORT void UnregisterInvHeaderLoc();

}  // namespace Tarn
