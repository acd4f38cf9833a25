// Benchmark of the invoice header locator's Locate on one synthetic invoice
// page: N amount candidates (values that mostly do not add up, so every
// tuple search runs to its end) among W words, two tax rates, labelled
// numbers and dates, and three keywords per list.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "BenchRatios.h"
#include "InvHeaderLocTestDoc.h"
#include "tarn/platform/Format.h"

namespace {

using Tarn::testing::InvoiceDoc;

// Builds one invoice page and times the header locator on it. The first argument says how many of
// the words are amounts, the second how many words there are. Country, currency and keywords are
// set first, then the words are placed and some made candidates, and the lines are analysed before
// the timed loop. The seed is fixed, so the page does not change between iterations or runs.
void BM_InvoiceHeaderLocate(benchmark::State& state) {
  const int amounts = int(state.range(0));
  const int words = int(state.range(1));
  InvoiceDoc doc;
  doc.Country(94, {0.19, 0.07});
  doc.locator->AddGeoID(94);
  doc.locator->AddCurrency(L"EUR", L"Euro");
  const wchar_t* labels[4][3] = {{L"Rechnungsdatum", L"Invoice date", L"Datum"},
                                 {L"Rechnungsnummer", L"Invoice number", L"Rechnung Nr"},
                                 {L"Bestelldatum", L"Order date", L"Auftragsdatum"},
                                 {L"Bestellnummer", L"Order number", L"Auftrag"}};
  Tarn::KeywordList* lists[4] = {doc.locator->GetInvoiceDateKeywordList(), doc.locator->GetInvoiceNumberKeywordList(),
                                 doc.locator->GetOrderDateKeywordList(), doc.locator->GetOrderNumberKeywordList()};
  // Row l of labels belongs to entry l of lists, so the two must keep the same order.
  for (int l = 0; l < 4; ++l)
    for (const wchar_t* k : labels[l]) doc.Keyword(lists[l], k);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> cents(300, 999999);
  const int perLine = 10;
  int placed = 0;
  for (int i = 0; i < words; ++i, ++placed) {
    const int line = i / perLine, column = i % perLine;
    const int left = 100 + 230 * column, top = 100 + 40 * line % 3300;
    std::wstring text;
    if (i < amounts) {
      // Whole part and cents come from two separate draws: 123456 and 70089 give "1234,89". Values
      // run from 3,00 to 9999,99.
      text = tarn::platform::FormatW(L"%d,%02d", cents(random) / 100, cents(random) % 100);
    } else if (i % 50 == 0) {
      text = labels[(i / 50) % 4][0];
    } else {
      text = L"Text" + std::to_wstring(i % 97);
    }
    Tarn::XDocWord* w = doc.Word(text, left, top, 0, 200);
    if (i < amounts) doc.Candidate(L"Amounts", w, 0.9);
    // Words 7, 87 and 167 become invoice numbers, 47 and 127 order numbers. Word 7 is an amount
    // candidate as well, since there are at least 20 amounts.
    if (i % 40 == 7) doc.Candidate(i % 80 == 7 ? L"InvoiceNumbers" : L"OrderNumbers", w, 0.8);
    if (i % 60 == 11) doc.Candidate(L"Dates", w, 0.8);
  }
  // Runs after the last word is placed, so that the line analysis sees the whole page.
  doc.bench.document()->GetRepresentation(0)->AnalyzeLines();
  for (auto _ : state) {
    doc.bench.Result()->Clear();
    doc.bench.Locate();
    benchmark::DoNotOptimize(doc.bench.Result()->GetAlternativeCount());
  }
  state.counters["amounts"] = amounts;
  state.counters["words"] = words;
}

BENCHMARK(BM_InvoiceHeaderLocate)
    ->ArgsProduct({{20, 50, 100, 200}, {500, 2000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

TARN_BENCH_MAIN({})
