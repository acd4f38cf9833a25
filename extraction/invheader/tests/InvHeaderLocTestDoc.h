// Synthetic invoices for the invoice header locator's tests: a bench with
// the four input locators and the locator, words placed on pages, and input
// alternatives made from words.
#pragma once

#include <string>

#include "tarn/AmountFormatter.h"
#include "tarn/CountrySetting.h"
#include "tarn/InvoiceHeaderLocator.h"
#include "tarn/Project.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/testing/EvaluatorBench.h"

namespace Tarn::testing {

class InvoiceDoc {
 public:
  explicit InvoiceDoc(int32_t pages = 1) : bench(pages) {
    for (const wchar_t* name : {L"Amounts", L"Dates", L"OrderNumbers", L"InvoiceNumbers"}) bench.AddInput(name);
    locator = bench.AddEvaluator(L"Header", InvoiceHeaderLocator::Create());
    locator->SetupLocatorDef(bench.EvaluatorDef());
    locator->SetAmountsLocatorName(L"Amounts");
    locator->SetDatesLocatorName(L"Dates");
    locator->SetOrderNumbersLocatorName(L"OrderNumbers");
    locator->SetInvoiceNumbersLocatorName(L"InvoiceNumbers");
    AmountFormatter* amounts = new AmountFormatter();
    amounts->SetName(L"Amount");
    bench.project()->AddFormatter(amounts);
    locator->SetAmountFormatterName(L"Amount");
  }

  // A word on a page, left to right in the order of the calls per line.
  XDocWord* Word(const std::wstring& text, int32_t left, int32_t top, int32_t page = 0, int32_t width = 0) {
    XDocWord* w = XDocWord::Create();
    w->SetText(text);
    w->SetLeft(left);
    w->SetTop(top);
    w->SetWidth(width > 0 ? width : int32_t(24 * text.size()));
    w->SetHeight(30);
    w->SetConf(1.0);
    w->SetPageIndex(page);
    bench.document()->GetRepresentation(0)->GetPage(unsigned(page))->AddNewWord(w);
    w->Release();
    return w;
  }

  // An alternative of the input made from a word (text, box, page, word).
  XDocFieldAlternative* Candidate(const std::wstring& input, XDocWord* word, double confidence) {
    XDocFieldAlternative* a = bench.AddAlternative(
        input, word->GetText(), confidence,
        Box{word->GetLeft(), word->GetTop(), word->GetWidth(), word->GetHeight(), word->GetPageIndex()});
    a->AddWord(word);
    return a;
  }

  void Keyword(KeywordList* list, const std::wstring& text, double weight = 1.0) {
    InvHeaderLocKeyword* k = InvHeaderLocKeyword::Create(text);
    k->SetWeight(weight);
    list->Add(k);
    k->Release();
  }

  CountrySetting* Country(int32_t geoId, std::initializer_list<double> rates, double tolerance = 0.02) {
    CountrySetting* s = CountrySetting::Create();
    s->SetGeoID(geoId);
    for (double r : rates) s->AddTax(r);
    s->SetMaxRoundingError(tolerance);
    bench.project()->AddCountrySetting(s);
    s->Release();
    return s;
  }

  void Locate() {
    bench.document()->GetRepresentation(0)->AnalyzeLines();
    bench.Locate();
  }
  XDocSubField* Sub(unsigned int alternative, unsigned int subField) const {
    return bench.Result()->GetAlternative(alternative)->GetSubField(subField);
  }
  std::wstring Text(unsigned int alternative, unsigned int subField) const { return Sub(alternative, subField)->GetText(); }

  EvaluatorBench bench;
  InvoiceHeaderLocator* locator = nullptr;
};

}  // namespace Tarn::testing
