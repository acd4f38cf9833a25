// InvoiceHeaderLocator::Locate: the result field, the input copies, the
// order of the passes, the currency and the confidences.
#include <algorithm>
#include <cmath>

#include "internal/InvHeaderLocRun.h"
#include "tarn/Exceptions.h"
#include "tarn/LocatorDef.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/StringUtils.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"

namespace Tarn {

namespace {

// The copy lets the passes delete and mark alternatives without changing the document's own field
// for that locator. The caller owns the one reference returned; if CopyTo throws, it is dropped
// here, because the caller never receives the pointer.
XDocField* CopyOf(XDocument* document, const std::wstring& name) {
  XDocField* input = document->GetLocatorByName(name);
  XDocField* copy = XDocField::Create();
  try {
    input->CopyTo(copy);
  } catch (...) {
    copy->Release();
    throw;
  }
  return copy;
}

// Drops every alternative of field that is also a date recognised with a confidence above 0.8, so
// a date is not taken for a number or an amount. A date at exactly 0.8 removes nothing.
void ClearDatesFrom(XDocField* field, XDocField* dates) {
  // Runs from the last index down, so a deletion does not shift the alternatives still to be
  // visited.
  for (unsigned int i = field->GetAlternativeCount(); i-- > 0;) {
    XDocFieldAlternative* x = field->GetAlternative(i);
    for (unsigned int j = 0; j < dates->GetAlternativeCount(); ++j) {
      XDocFieldAlternative* y = dates->GetAlternative(j);
      if (invheader::AlternativesAreTheSame(x, y) && y->GetConfidence() > 0.8) {
        field->DeleteAlternative(i);
        // x no longer belongs to the field after the deletion, so it must not be compared with
        // further dates.
        break;
      }
    }
  }
}

// Straight-line distance between the facing edges of a word and a sub-field. With a word from 100
// to 140 and a sub-field from 200 to 260, dx is the smaller of |100-260| and |200-140|, so 60. Two
// boxes on the same line with equal top and a height of 20 still get dy = 20.
double DistToSubField(const SearchHit& h, XDocSubField* s) {
  double dy = std::min(std::fabs(double(h.top) - s->GetBottom()), std::fabs(double(s->GetTop()) - (h.top + h.height)));
  double dx = std::min(std::fabs(double(h.left) - s->GetRight()), std::fabs(double(s->GetLeft()) - (h.left + h.width)));
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

InvHeaderLocRun::InvHeaderLocRun(InvoiceHeaderLocator& locator, XDocument* document)
    : m_loc(locator), m_document(document) {}

// Gives back the references CopyOf handed over. This also happens when a pass throws, since Locate
// keeps the run on the stack. m_result is left alone because the run took no reference to it.
InvHeaderLocRun::~InvHeaderLocRun() {
  for (XDocField* f : {m_amounts, m_orderNumbers, m_invoiceNumbers, m_dates})
    if (f != nullptr) f->Release();
}

XDocFieldAlternative* InvHeaderLocRun::ResultAlternative(int32_t k) const { return m_result->GetAlternative(unsigned(k)); }
XDocSubField* InvHeaderLocRun::ResultSubField(int32_t k, int32_t s) const {
  return ResultAlternative(k)->GetSubField(unsigned(s));
}

// Builds an empty result, copies the inputs, then fills the sub-fields pass by pass. The order
// matters: the order number pass needs the chosen invoice number, the date passes need the
// sub-fields of both numbers, the currency pass needs the amounts' positions, and the confidences
// come last.
void InvHeaderLocRun::Run(LocatorDef* def) {
  if (def == nullptr || m_document == nullptr) throw BaseException(ErrorId::kMissingObject);
  m_result = m_document->GetLocatorByName(def->GetName());
  m_result->ClearSubFields();
  m_result->SetFieldType(eExtractionFieldType(2));
  // A document without a representation ends with no alternatives at all, so the alternatives are
  // created only after this test.
  if (m_document->GetRepresentationCount() == 0) return;
  // All alternatives and sub-fields exist before the first pass, because the passes address them
  // by fixed index.
  for (int32_t k = 0; k < InvoiceHeaderLocator::kAlternativeCount; ++k) {
    XDocFieldAlternative* alt = XDocFieldAlternative::Create();
    for (int32_t i = 0; i < InvoiceHeaderLocator::kSubFieldCount; ++i) {
      XDocSubField* sub = XDocSubField::Create();
      sub->SetIndex(i);
      sub->SetName(size_t(i) < m_loc.m_fieldNames.size() ? m_loc.m_fieldNames[size_t(i)] : std::wstring());
      alt->AddSubField(sub);
      // Drops the reference from Create; the alternative keeps the sub-field alive from here on.
      sub->Release();
    }
    m_result->AddAlternative(alt);
    alt->Release();
  }
  if (!m_loc.m_amountsLocatorName.empty()) m_amounts = CopyOf(m_document, m_loc.m_amountsLocatorName);
  // Unlike the other inputs, an order number locator that the document does not have is skipped
  // instead of being looked up.
  if (!m_loc.m_orderNumbersLocatorName.empty() && m_document->LocatorExists(m_loc.m_orderNumbersLocatorName))
    m_orderNumbers = CopyOf(m_document, m_loc.m_orderNumbersLocatorName);
  if (!m_loc.m_invoiceNumbersLocatorName.empty()) {
    // The lookup error is raised again as a LocatorException that names this method, so the
    // message tells which locator failed.
    try {
      m_invoiceNumbers = CopyOf(m_document, m_loc.m_invoiceNumbersLocatorName);
    } catch (const BaseException& e) {
      throw LocatorException(306, e.GetErrorDescription() + L" (Locator \"" + InvoiceHeaderLocator::GetMethodName() + L"\")");
    }
  }
  if (!m_loc.m_datesLocatorName.empty()) m_dates = CopyOf(m_document, m_loc.m_datesLocatorName);
  // Compares against the complete date list, so this has to come before FilterInput is applied to
  // m_dates.
  if (m_dates != nullptr) {
    if (m_orderNumbers) ClearDatesFrom(m_orderNumbers, m_dates);
    if (m_invoiceNumbers) ClearDatesFrom(m_invoiceNumbers, m_dates);
    if (m_amounts) ClearDatesFrom(m_amounts, m_dates);
  }
  if (m_document->GetPageCount() > 0) {
    XDocPage* first = m_document->GetPage(0);
    m_extent = std::max(first->GetWidth(), first->GetHeight());
  }
  if (m_extent <= 0) m_extent = 1;  // keeps the distance terms defined on a page without size

  if (m_amounts != nullptr) {
    FilterInput(m_amounts, m_loc.m_amountsActive, m_loc.m_amountsThreshold);
    AmountPass(m_amounts);
  }
  std::vector<SearchHit> invoiceNumberHits, orderNumberHits;
  if (m_invoiceNumbers != nullptr) {
    invoiceNumberHits = HitsOf(KL_InvoiceNumber);
    orderNumberHits = HitsOf(KL_OrderNumber);
    FilterInput(m_invoiceNumbers, m_loc.m_invoiceNumbersActive, m_loc.m_invoiceNumbersThreshold);
    NumberPass(m_invoiceNumbers, 2, true, KL_InvoiceNumber, KL_OrderNumber, invoiceNumberHits, orderNumberHits,
               nullptr, true, false, nullptr);
  }
  if (m_orderNumbers != nullptr) {
    // The hits are shared with the invoice number pass and searched for here only if that pass did
    // not run.
    if (m_invoiceNumbers == nullptr) {
      invoiceNumberHits = HitsOf(KL_InvoiceNumber);
      orderNumberHits = HitsOf(KL_OrderNumber);
    }
    FilterInput(m_orderNumbers, m_loc.m_orderNumbersActive, m_loc.m_orderNumbersThreshold);
    // The order numbers are a copy of their own: the alternative chosen as
    // the invoice number is skipped by its place, as a shared copy would
    // skip it by its mark.
    NumberPass(m_orderNumbers, 0, false, KL_OrderNumber, KL_InvoiceNumber, orderNumberHits, invoiceNumberHits,
               nullptr, false, true, m_chosenInvoiceNumber);
  }
  if (m_dates != nullptr) {
    std::vector<SearchHit> invoiceDateHits = HitsOf(KL_InvoiceDate);
    std::vector<SearchHit> orderDateHits = HitsOf(KL_OrderDate);
    FilterInput(m_dates, m_loc.m_datesActive, m_loc.m_datesThreshold);
    // The invoice date is given the invoice number of the first alternative as its reference
    // sub-field, and the order date below is given the order number.
    NumberPass(m_dates, 3, true, KL_InvoiceDate, KL_OrderDate, invoiceDateHits, orderDateHits, ResultSubField(0, 2), true,
               false, nullptr);
    NumberPass(m_dates, 1, false, KL_OrderDate, KL_InvoiceDate, orderDateHits, invoiceDateHits, ResultSubField(0, 0),
               false, true, nullptr);
  }
  CurrencyPass();
  Confidences();
}

// Rates each configured currency by its share of all hits, adds 0.5 for the one nearest the
// amounts and writes the ranking to sub-field 12. With three EUR and one USD hit the shares are
// 0.75 and 0.25; if EUR is nearest it reaches 1.25, and scaling gives 1.0 and 0.2.
void InvHeaderLocRun::CurrencyPass() {
  std::vector<Currency*>& currencies = m_loc.m_currencies;
  // The Currency objects belong to the locator and outlive this run, so the counts of an earlier
  // document must be cleared.
  for (Currency* c : currencies) {
    c->SetHitCount(0);
    c->SetConfidence(0.0);
  }
  std::vector<SearchHit> hits;
  const unsigned int words = m_document->GetWordCount();
  for (unsigned int w = 0; w < words && !currencies.empty(); ++w) {
    const XDocWord* word = m_document->GetWord(w);
    for (size_t i = 0; i < currencies.size(); ++i) {
      if (TarnStrICmp(word->GetText(), currencies[i]->GetAbbreviation()) != 0) continue;
      SearchHit h;
      h.firstWord = int32_t(w);
      // Holds the index of the currency, not a word; the search for the nearest hit reads it back
      // from here.
      h.lastWord = int32_t(i);
      h.text = word->GetText();
      h.left = word->GetLeft();
      h.top = word->GetTop();
      h.width = word->GetWidth();
      h.height = word->GetHeight();
      h.page = word->GetPageIndex();
      h.textLine = word->GetIndexInTextLine();
      hits.push_back(h);
      currencies[i]->SetHitCount(currencies[i]->GetHitCount() + 1);
    }
  }
  for (Currency* c : currencies) c->SetConfidence(hits.empty() ? 0.0 : double(c->GetHitCount()) / double(hits.size()));
  // The currency printed nearest the amounts of the first alternative.
  int32_t closest = -1;
  double best = 9999999.0;
  for (int32_t s = 4; s <= 12; ++s) {
    XDocSubField* sub = ResultSubField(0, s);
    // A sub-field without width has no place on the page to measure from.
    if (sub->GetWidth() <= 0) continue;
    for (const SearchHit& h : hits) {
      double d = DistToSubField(h, sub);
      // On equal distance the earlier hit stays.
      if (d < best) {
        best = d;
        closest = h.lastWord;
      }
    }
  }
  if (closest >= 0) currencies[size_t(closest)]->SetConfidence(currencies[size_t(closest)]->GetConfidence() + 0.5);
  double largest = -1.0;
  for (Currency* c : currencies) largest = std::max(largest, c->GetConfidence());
  // Sorts a copy of the pointers, so the configured order survives. Equal confidences keep that
  // order. The scaling below reaches the same objects and does not alter the ranking.
  std::vector<Currency*> sorted = currencies;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Currency* x, const Currency* y) { return x->GetConfidence() > y->GetConfidence(); });
  if (largest > 1.0)
    for (Currency* c : currencies) c->SetConfidence(c->GetConfidence() / largest);
  // Each alternative takes one currency. Without any hit the configured ones are still written, in
  // their own order and with confidence 0.
  for (size_t k = 0; k < sorted.size() && k < size_t(InvoiceHeaderLocator::kAlternativeCount); ++k) {
    XDocSubField* sub = ResultSubField(int32_t(k), 12);
    sub->SetText(sorted[k]->GetResult());
    sub->SetConfidence(sorted[k]->GetConfidence());
  }
}

// Scales the sub-fields, averages them per alternative, and only then fills blank amounts, so that
// the filled-in confidences do not enter the average.
void InvHeaderLocRun::Confidences() {
  const int32_t alternatives = int32_t(m_result->GetAlternativeCount());
  for (int32_t s = 0; s <= 7; ++s) {
    // Read once before the loop, because alternative 0 is itself divided. Values of 2.0 and 1.5
    // become 1.0 and 0.75.
    const double top = ResultSubField(0, s)->GetConfidence();
    if (top > 1.0)
      for (int32_t k = 0; k < alternatives; ++k) {
        XDocSubField* sub = ResultSubField(k, s);
        sub->SetConfidence(sub->GetConfidence() / top);
      }
  }
  std::vector<int32_t> used;
  if (m_loc.m_amountsActive)
    for (int32_t s = 4; s <= 11; ++s) used.push_back(s);
  if (m_loc.m_datesActive) used.insert(used.end(), {1, 3});
  if (m_loc.m_invoiceNumbersActive) used.push_back(2);
  if (m_loc.m_orderNumbersActive) used.push_back(0);
  // The currency counts whatever is active, so the divisor below is at least 1. With only invoice
  // numbers active, 0.9 for the number and 0.5 for the currency average to 0.7.
  used.push_back(12);
  for (int32_t k = 0; k < alternatives; ++k) {
    double sum = 0;
    for (int32_t s : used) sum += ResultSubField(k, s)->GetConfidence();
    ResultAlternative(k)->SetConfidence(sum / double(used.size()));
  }
  // Amount sub-fields without a text read "0.00": certain when the
  // alternative holds some amount, unknown when it holds none.
  static constexpr int32_t kAmountFields[] = {8, 5, 9, 4, 6, 10, 7, 11};
  for (int32_t k = 0; k < alternatives; ++k) {
    bool any = false;
    // Must be settled before the filling loop, which leaves no text empty.
    for (int32_t s : kAmountFields) any |= !ResultSubField(k, s)->GetText().empty();
    for (int32_t s : kAmountFields) {
      XDocSubField* sub = ResultSubField(k, s);
      if (!sub->GetText().empty()) continue;
      sub->SetText(L"0.00");
      sub->SetConfidence(any ? 1.0 : 0.0);
    }
  }
}

void InvoiceHeaderLocator::Locate(XDocument* document, LocatorDef* def) {
  InvHeaderLocRun run(*this, document);
  run.Run(def);
}

}  // namespace Tarn
