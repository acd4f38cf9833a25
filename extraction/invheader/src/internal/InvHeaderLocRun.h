// One run of InvoiceHeaderLocator::Locate on one document: the keyword
// search, the number and date passes, the amount tuples and the currency.
// It holds the run's working state (input copies, page extent) and reads
// the locator's settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/InvoiceHeaderLocator.h"

namespace Rivo2 {
class RecordSearch;
}

namespace Tarn {

class CountrySetting;
class RecordFilter;
class XDocField;
class XDocFieldAlternative;
class XDocSubField;
class XDocument;

// The rates a tuple search works under: fractions (country setting) or
// percent (own list, divided by 100 in the tests), with their tolerance.
struct TaxRates {
  std::vector<double> rates;
  // Largest gap at which a tuple still counts as a match, unless a rate source brings its own;
  // 0.02 is also what the tax-list upgrade test expects of a setting made from the own list.
  double tolerance = 0.02;
  bool percent = false;
  // Gives the rate as a fraction in both modes: a percent list holding 19 yields 0.19, a country
  // setting holding 0.19 yields it unchanged. The stored value keeps its own unit, so results show
  // 19.00 under the own list and 0.19 under a country setting. The index must be below
  // rates.size(), since it is not checked here.
  double Fraction(size_t i) const { return percent ? rates[i] / 100.0 : rates[i]; }
};

// Read as positions in the amount vector, the five fields that start at 0 already name the first
// amount, while extra starts at -1, which is no position. A default-built value therefore does not
// look empty.
struct Quintuple {
  int32_t net1 = 0, tax1 = 0, net2 = 0, tax2 = 0, extra = -1, total = 0;
  double rate1 = 0.0, rate2 = 0.0;
};

class InvHeaderLocRun {
 public:
  // The locator is kept by reference, so it must outlive the run.
  InvHeaderLocRun(InvoiceHeaderLocator& locator, XDocument* document);
  ~InvHeaderLocRun();
  // A copy would hold the same raw pointers, and the destructor would then run once for each copy.
  InvHeaderLocRun(const InvHeaderLocRun&) = delete;
  InvHeaderLocRun& operator=(const InvHeaderLocRun&) = delete;

  void Run(LocatorDef* def);

  // Keyword search.
  Rivo2::RecordSearch* InitRecordSearch(eKeywordList list);
  std::vector<SearchHit> GetKeywordHits(Rivo2::RecordSearch* index);
  void AddDictionaryHits(std::vector<SearchHit>* hits, eKeywordList list);
  std::vector<SearchHit> SearchDictionary(const std::wstring& name);
  void PerformSearch(Rivo2::RecordSearch* index, std::vector<SearchHit>* hits, RecordFilter* filter);
  std::vector<SearchHit> HitsOf(eKeywordList list);

  // Amounts.
  std::vector<CAmount> AmountCandidates(XDocField* amounts);
  std::vector<TaxRates> RateSources(bool ownList) const;
  bool FindTriples(const std::vector<CAmount>& a, const TaxRates& rates, bool extended, std::vector<Triple>* out);
  bool FindQuadruples(const std::vector<CAmount>& a, const TaxRates& rates, std::vector<Quadruple>* out);
  bool FindQuintuple(const std::vector<CAmount>& a, const TaxRates& rates, bool withExtra, Quintuple* out);
  bool FindTuple(const std::vector<CAmount>& a, int32_t* upper, int32_t* lower);
  void AmountPass(XDocField* amounts);

 private:
  // The locator class can reach the private passes and pointers, so a change to them has to be
  // checked against its code as well.
  friend class InvoiceHeaderLocator;
  bool ScoreTriples(const std::vector<CAmount>& a, std::vector<Triple>* triples);
  bool ScoreQuadruples(const std::vector<CAmount>& a, std::vector<Quadruple>* quads);
  double Eval(const std::vector<CAmount>& a, const Triple& t);
  double Eval(const std::vector<CAmount>& a, const Quadruple& q);
  void SetAmount(int32_t alternative, int32_t subField, const CAmount& amount, double confidence);
  void SetRate(int32_t alternative, int32_t subField, double rate, double confidence);

  double BestEvidence(const std::vector<SearchHit>& hits, eKeywordList list, bool opposite, XDocFieldAlternative* a);
  double GetBestKeywordConf(const SearchHit& hit, XDocFieldAlternative* a);
  void FilterInput(XDocField* field, bool active, double threshold);
  void InitAlternative(int32_t i, XDocFieldAlternative* result, XDocField* input, int32_t subField);
  std::wstring FormatDate(const std::wstring& text);
  // The own and other arguments come in pairs of equal type, and several flags are plain bools.
  // Swapping two of them still compiles, so check each call against this order.
  void NumberPass(XDocField* input, int32_t subField, bool product, eKeywordList own, eKeywordList other,
                  const std::vector<SearchHit>& ownHits, const std::vector<SearchHit>& otherHits,
                  XDocSubField* numberForDates, bool markFirst, bool skipMarked, XDocFieldAlternative* skipSame);
  void CurrencyPass();
  void Confidences();

  XDocFieldAlternative* ResultAlternative(int32_t k) const;
  XDocSubField* ResultSubField(int32_t k, int32_t s) const;

  InvoiceHeaderLocator& m_loc;
  XDocument* m_document;
  // This pointer and the ones below start as null and hold nothing usable until the run has set
  // them.
  XDocField* m_result = nullptr;
  XDocField* m_amounts = nullptr;
  XDocField* m_orderNumbers = nullptr;
  XDocField* m_invoiceNumbers = nullptr;
  XDocField* m_dates = nullptr;
  int32_t m_extent = 0;
  XDocFieldAlternative* m_chosenInvoiceNumber = nullptr;
};

// Geometry shared by the passes.
namespace invheader {
// Takes two rectangles, each as left, top, right, bottom. With eight integers of one type the
// compiler cannot notice a swapped pair.
double Overlap(int32_t l1, int32_t t1, int32_t r1, int32_t b1, int32_t l2, int32_t t2, int32_t r2, int32_t b2);
bool AlternativesAreTheSame(XDocFieldAlternative* x, XDocFieldAlternative* y);
}  // namespace invheader

}  // namespace Tarn
