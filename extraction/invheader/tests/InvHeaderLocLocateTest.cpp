// Locate on synthetic invoices: numbers and dates by their labels, amount
// tuples under country settings and the own tax list, the currency, and
// the confidences.
#include <gtest/gtest.h>

#include <utility>

#include "InvHeaderLocTestDoc.h"
#include "tarn/DateFormatter.h"
#include "tarn/Dictionary.h"
#include "tarn/RecordSearch.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

using testing::InvoiceDoc;

// The values are the sub-field indexes in the order the definition sets up, from 0 for the order
// number to 12 for the currency. Inserting or moving an entry shifts the later ones.
enum Sub { kOrderNumber, kOrderDate, kInvoiceNumber, kInvoiceDate, kTotal, kNet1, kTax1, kRate1, kNet0, kNet2, kTax2, kRate2, kCurrency };

// A German invoice: four labelled header values, net + 19 % tax = total.
void GermanHeader(InvoiceDoc& doc, bool dictionaryKeyword = false) {
  InvoiceHeaderLocator* l = doc.locator;
  // With dictionaryKeyword set, the invoice number gets no plain keyword here; the caller has to
  // supply the label through a dictionary.
  if (!dictionaryKeyword) doc.Keyword(l->GetInvoiceNumberKeywordList(), L"Rechnungsnummer");
  doc.Keyword(l->GetOrderNumberKeywordList(), L"Bestellnummer");
  doc.Keyword(l->GetInvoiceDateKeywordList(), L"Rechnungsdatum");
  doc.Keyword(l->GetOrderDateKeywordList(), L"Bestelldatum");
  doc.Word(L"Rechnungsnummer:", 1200, 300);
  XDocWord* invoiceNumber = doc.Word(L"4711", 1800, 300);
  doc.Word(L"Bestellnummer", 1200, 400);
  XDocWord* orderNumber = doc.Word(L"0815", 1800, 400);
  doc.Word(L"Rechnungsdatum", 1200, 500);
  XDocWord* invoiceDate = doc.Word(L"12.3.24", 1800, 500);
  doc.Word(L"Bestelldatum", 1200, 600);
  XDocWord* orderDate = doc.Word(L"01.03.2024", 1800, 600);
  // Both numbers are offered to both inputs with the same confidence of 0.9, so the input cannot
  // tell them apart. The label on the same line has to decide: 4711 stands beside Rechnungsnummer
  // at 300, 0815 beside Bestellnummer at 400.
  for (const wchar_t* input : {L"InvoiceNumbers", L"OrderNumbers"}) {
    doc.Candidate(input, invoiceNumber, 0.9);
    doc.Candidate(input, orderNumber, 0.9);
  }
  doc.Candidate(L"Dates", invoiceDate, 0.9);
  doc.Candidate(L"Dates", orderDate, 0.9);
}

void Amounts(InvoiceDoc& doc, std::initializer_list<const wchar_t*> texts, int32_t page = 0) {
  // Lines are 50 apart, so the third amount lies at 2000 + 2 * 50 = 2100. Tests that print a
  // currency at height 2100 rely on this to place it beside the total.
  int32_t top = 2000;
  for (const wchar_t* t : texts) {
    doc.Word(L"Betrag", 1200, top, page);
    doc.Candidate(L"Amounts", doc.Word(t, 1900, top, page), 1.0);
    top += 50;
  }
}

TEST(InvHeaderLocLocate, GermanInvoice) {
  InvoiceDoc doc;
  DateFormatter* dates = new DateFormatter();
  dates->SetName(L"Date");
  doc.bench.project()->AddFormatter(dates);
  doc.locator->SetDateFormatterName(L"Date");
  doc.Country(94, {0.19});
  // The setting itself lives in the project; the locator refers to it by its ID.
  doc.locator->AddGeoID(94);
  doc.locator->AddCurrency(L"EUR", L"Euro");
  GermanHeader(doc);
  // The tuple holds exactly: 100 * 0.19 = 19 and 100 + 19 = 119. The input is written with decimal
  // commas, while the results below are expected with points.
  Amounts(doc, {L"100,00", L"19,00", L"119,00"});
  doc.Word(L"EUR", 2100, 2100);
  doc.Locate();

  XDocField* result = doc.bench.Result();
  // The number of alternatives is fixed at 10 here although there are just two numbers and two
  // dates; places without a find hold empty text or 0.00.
  ASSERT_EQ(result->GetAlternativeCount(), 10u);
  EXPECT_EQ(result->GetAlternative(0)->GetSubFieldCount(), 13u);
  EXPECT_EQ(doc.Text(0, kInvoiceNumber), L"4711");
  EXPECT_EQ(doc.Text(0, kOrderNumber), L"0815");
  EXPECT_EQ(doc.Text(0, kInvoiceDate), L"12.03.2024");  // through the date formatter
  EXPECT_EQ(doc.Text(0, kOrderDate), L"01.03.2024");
  EXPECT_EQ(doc.Text(1, kInvoiceNumber), L"");  // the other number has no label of its own
  EXPECT_EQ(doc.Text(0, kTotal), L"119.00");
  EXPECT_EQ(doc.Text(0, kNet1), L"100.00");
  EXPECT_EQ(doc.Text(0, kTax1), L"19.00");
  EXPECT_EQ(doc.Text(0, kRate1), L"0.19");
  EXPECT_EQ(doc.Text(0, kNet2), L"0.00");
  // The same text 0.00 has two meanings. Here it belongs to a found tuple with a single rate, so
  // the second net value is zero with full confidence; in alternative 1 there is no tuple and the
  // confidence is 0.
  EXPECT_DOUBLE_EQ(doc.Sub(0, kNet2)->GetConfidence(), 1.0);
  EXPECT_EQ(doc.Text(1, kTotal), L"0.00");
  EXPECT_DOUBLE_EQ(doc.Sub(1, kTotal)->GetConfidence(), 0.0);
  // AddCurrency takes the text to search for first and the value to report second: EUR is found on
  // the page and Euro is written.
  EXPECT_EQ(doc.Text(0, kCurrency), L"Euro");
  EXPECT_DOUBLE_EQ(doc.Sub(0, kCurrency)->GetConfidence(), 1.0);
  EXPECT_GT(result->GetAlternative(0)->GetConfidence(), result->GetAlternative(1)->GetConfidence());
  for (int s : {kInvoiceNumber, kOrderNumber, kInvoiceDate, kOrderDate}) EXPECT_LE(doc.Sub(0, s)->GetConfidence(), 1.0);
}

// A date the formatter cannot read keeps the text it was read with.
TEST(InvHeaderLocLocate, UnreadableInvoiceDateKeepsItsText) {
  InvoiceDoc doc;
  DateFormatter* dates = new DateFormatter();
  dates->SetName(L"Date");
  doc.bench.project()->AddFormatter(dates);
  doc.locator->SetDateFormatterName(L"Date");
  doc.Keyword(doc.locator->GetInvoiceDateKeywordList(), L"Rechnungsdatum");
  doc.Word(L"Rechnungsdatum", 1200, 500);
  // Day 32 does not exist, so the formatter has no date to give, but the candidate must not be
  // lost or emptied.
  doc.Candidate(L"Dates", doc.Word(L"32.01.2024", 1800, 500), 0.9);
  doc.Locate();
  EXPECT_EQ(doc.Text(0, kInvoiceDate), L"32.01.2024");
}

// The invoice-number label as a keyword naming the project dictionary
// "Labels", whose index (in `folder`) holds `label` under record `id`.
void DictionaryLabel(InvoiceDoc& doc, const tarn::testing::TempFolder& folder, uint64_t id, const wchar_t* label) {
  Rivo2::RecordSearch* index = Rivo2::RecordSearch::Create();
  // The record is opened, filled and closed in this order, then the index is fixed and saved. The
  // locator later works from the saved file, so this object can be released at once.
  index->InsertRecordHead(id);
  index->InsertItem(label, 1, Rivo2::eStrTypeText, false);
  index->InsertRecord();
  index->FixateActive();
  index->Save((folder.path() / "labels.idx").wstring());
  index->Release();
  // The dictionary names its index file without a folder, so the project path has to point at the
  // folder where the file was saved.
  doc.bench.project()->SetProjectPath(folder.path().wstring());
  Dictionary* dictionary = Dictionary::Create();
  dictionary->SetName(L"Labels");
  dictionary->SetIndexFile(L"labels.idx");
  doc.bench.project()->AddDictionary(dictionary);
  // The keyword has no text of its own and stands for the whole dictionary, which it refers to by
  // name.
  InvHeaderLocKeyword* k = InvHeaderLocKeyword::Create();
  k->SetDictionary(L"Labels");
  doc.locator->GetInvoiceNumberKeywordList()->Add(k);
  k->Release();
}

TEST(InvHeaderLocLocate, DictionaryKeywordAndTwoRatesOnTheSecondPage) {
  // Declared before the document so that it is destroyed after it; the index file has to exist
  // while Locate runs.
  tarn::testing::TempFolder folder;
  InvoiceDoc doc(2);
  DictionaryLabel(doc, folder, 1, L"rechnungsnummer");
  doc.Country(94, {0.19, 0.07});
  doc.locator->AddGeoID(94);
  GermanHeader(doc, true);
  // Two rates add up to one total: 100 * 0.19 = 19, 50 * 0.07 = 3.50, and 100 + 19 + 50 + 3.50 =
  // 172.50. The amounts go on page index 1, while the header words stay on the first page.
  Amounts(doc, {L"100.00", L"19.00", L"50.00", L"3.50", L"172.50"}, 1);
  doc.Locate();
  EXPECT_EQ(doc.Text(0, kInvoiceNumber), L"4711");
  EXPECT_EQ(doc.Text(0, kTotal), L"172.50");
  EXPECT_EQ(doc.Text(0, kNet1), L"100.00");
  EXPECT_EQ(doc.Text(0, kTax1), L"19.00");
  EXPECT_EQ(doc.Text(0, kNet2), L"50.00");
  EXPECT_EQ(doc.Text(0, kTax2), L"3.50");
  EXPECT_EQ(doc.Text(0, kRate1), L"0.19");
  EXPECT_EQ(doc.Text(0, kRate2), L"0.07");
  EXPECT_EQ(doc.Sub(0, kTotal)->GetPageNr(), 1);
}

// The invoice number and its confidence when the label is a dictionary
// keyword whose index holds `label` under record `id`.
std::pair<std::wstring, double> InvoiceNumberByDictionaryRecord(uint64_t id, const wchar_t* label) {
  tarn::testing::TempFolder folder;
  InvoiceDoc doc;
  DictionaryLabel(doc, folder, id, label);
  doc.Word(L"Rechnungsnummer:", 1200, 300);
  doc.Candidate(L"InvoiceNumbers", doc.Word(L"4711", 1800, 300), 0.9);
  // The second number has the same confidence but stands 1100 below the label, so the label
  // decides in favour of 4711.
  doc.Candidate(L"InvoiceNumbers", doc.Word(L"0815", 1800, 1400), 0.9);
  doc.Locate();
  return {doc.Text(0, kInvoiceNumber), doc.Sub(0, kInvoiceNumber)->GetConfidence()};
}

// A dictionary's records count whatever their ids: 0 and ids beyond 32 bits
// are ordinary records.
TEST(InvHeaderLocLocate, DictionaryRecordsOfEveryId) {
  const auto labelled = InvoiceNumberByDictionaryRecord(1, L"rechnungsnummer");
  // The baseline: this label does not occur on the page, so the lower confidence proves that the
  // dictionary hit itself raises the other result.
  const auto unlabelled = InvoiceNumberByDictionaryRecord(1, L"lieferschein");
  EXPECT_EQ(labelled.first, L"4711");
  EXPECT_GT(labelled.second, unlabelled.second);
  const uint64_t kHigh = uint64_t(1) << 32;
  // The IDs sit around the 32-bit limit. Cut to 32 bits, kHigh would become 0 and kHigh + 1 would
  // become 1, and the last value has every bit set. Each must give exactly the same number and
  // confidence as ID 1.
  for (uint64_t id : {uint64_t(0), uint64_t(2), kHigh - 1, kHigh, kHigh + 1, kHigh + 5, ~uint64_t(0)}) {
    SCOPED_TRACE(id);
    const auto got = InvoiceNumberByDictionaryRecord(id, L"rechnungsnummer");
    EXPECT_EQ(got.first, labelled.first);
    EXPECT_DOUBLE_EQ(got.second, labelled.second);
  }
}

TEST(InvHeaderLocLocate, TriplesWithinTheTolerance) {
  struct Case {
    const wchar_t* total;
    bool ownList;
    const wchar_t* rate;
  };
  // The printed totals are off by 0, 0.01 and 0.05 from 119.00: the first two pass and the last
  // does not. An empty rate marks a case where no tuple may be found. The rate is reported in the
  // unit of its source, 0.19 or 19.00.
  const Case cases[] = {{L"119.00", false, L"0.19"}, {L"119.01", false, L"0.19"}, {L"119.05", false, L""},
                        {L"119.00", true, L"19.00"}, {L"119.05", true, L""}};
  for (const Case& c : cases) {
    InvoiceDoc doc;
    if (c.ownList) {
      doc.locator->AddTax(19.0);
    } else {
      doc.Country(94, {0.19});
      doc.locator->AddGeoID(94);
    }
    Amounts(doc, {L"100.00", L"19.00", c.total});
    doc.Locate();
    SCOPED_TRACE(c.total);
    if (*c.rate) {
      EXPECT_EQ(doc.Text(0, kTotal), c.total);
      EXPECT_EQ(doc.Text(0, kRate1), c.rate);
    } else {
      EXPECT_EQ(doc.Text(0, kTotal), L"0.00");
    }
  }
}

// The tuple test in doubles against exact decimal arithmetic (the table is
// made by make_tuple_cases.py with Python's decimal module).
TEST(InvHeaderLocLocate, TupleArithmeticAgreesWithDecimal) {
  struct Case {
    const wchar_t* net;
    const wchar_t* tax;
    const wchar_t* total;
    double rate;
    bool passes;
  };
  const Case cases[] = {
#include "TupleCases.inc"
  };
  for (const Case& c : cases) {
    InvoiceDoc doc;
    doc.Country(94, {c.rate});
    doc.locator->AddGeoID(94);
    Amounts(doc, {c.net, c.tax, c.total});
    doc.Locate();
    // A total other than 0.00 is the sign that a tuple was found, so a case in the table needs a
    // printed total that is not itself 0.00.
    EXPECT_EQ(doc.Text(0, kTotal) != L"0.00", c.passes) << c.net << L" " << c.tax << L" " << c.total;
  }
}

TEST(InvHeaderLocLocate, CurrencyConfidences) {
  // Without amounts: hit shares 2/3, 1/3, 0. With a total printed next to
  // a third EUR: 3/4 + 0.5 for EUR, 1/4 for USD, all divided by 1.25.
  for (bool total : {false, true}) {
    struct {
      bool total;
    } c{total};
    InvoiceDoc doc;
    for (const wchar_t* a : {L"EUR", L"USD", L"CHF"}) doc.locator->AddCurrency(a, a);
    // Written in lower case on purpose: it has to count as a hit for EUR, giving two of three
    // hits.
    doc.Word(L"eur", 100, 100);
    doc.Word(L"EUR", 100, 3000);
    doc.Word(L"USD", 2000, 3000);
    if (c.total) {
      doc.locator->AddTax(19.0);
      Amounts(doc, {L"100.00", L"19.00", L"119.00"});
      doc.Word(L"EUR", 2100, 2100);  // the third EUR, next to the total
    }
    doc.Locate();
    // Without a total the best share stays at 2/3 and is not raised to 1. With one, EUR reaches
    // 1.25 and is scaled down to 1, which brings USD from 0.25 to 0.2.
    const double eur = c.total ? 1.0 : 2.0 / 3, usd = c.total ? 0.25 / (0.75 + 0.5) : 1.0 / 3;
    EXPECT_EQ(doc.Text(0, kCurrency), L"EUR");
    EXPECT_NEAR(doc.Sub(0, kCurrency)->GetConfidence(), eur, 1e-12);
    EXPECT_EQ(doc.Text(1, kCurrency), L"USD");
    EXPECT_NEAR(doc.Sub(1, kCurrency)->GetConfidence(), usd, 1e-12);
    // A currency that never occurs on the page still gets its alternative, with confidence 0.
    EXPECT_EQ(doc.Text(2, kCurrency), L"CHF");
    EXPECT_DOUBLE_EQ(doc.Sub(2, kCurrency)->GetConfidence(), 0.0);
  }
}

TEST(InvHeaderLocLocate, ADocumentWithoutRepresentationGetsNoAlternatives) {
  InvoiceDoc doc;
  XDocument* empty = XDocument::Create();
  XDocField* field = XDocField::Create();
  field->SetName(L"Header");
  empty->AddLocator(field);
  // The document keeps its own reference to the field, which is read again by name below.
  field->Release();
  doc.locator->Locate(empty, doc.bench.EvaluatorDef());
  EXPECT_EQ(empty->GetLocatorByName(L"Header")->GetAlternativeCount(), 0u);
  // The field type is set even though the run finds nothing to work on and adds no alternatives.
  EXPECT_EQ(int(empty->GetLocatorByName(L"Header")->GetFieldType()), 2);
  empty->Release();
}

}  // namespace
}  // namespace Tarn
