// An invoice read by the RecoStar page recognizer over the stand-in engine:
// the engine's scripted characters become the document's words, the input
// candidates are made from those words, and Locate finds the header.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "InvHeaderLocTestDoc.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Image.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/Recognizer.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/RecoStarJobRecord.h"
#include "tarn/testing/RecoStarScript.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

using testing::InvoiceDoc;
using tarn::testing::RecoStarScript;

// Covers the first eight sub-fields; the currency is read below by its index 12.
enum Sub { kOrderNumber, kOrderDate, kInvoiceNumber, kInvoiceDate, kTotal, kNet1, kTax1, kRate1 };

// The step from one character to the next. The boxes are drawn 2 narrower, at 18, which leaves a
// gap between neighbours.
constexpr int kCharWidth = 20;
constexpr int kCharHeight = 30;

struct PrintedWord {
  const wchar_t* text;
  int left;
  int top;
};

// Each printed line of the invoice becomes one line of the script, each
// word a word of upright characters side by side.
void ScriptLines(RecoStarScript& script, const std::vector<std::vector<PrintedWord>>& lines) {
  // The script is nested: a block holds lines, a line holds words and a word holds character
  // boxes. Each opening call has to come before the parts that belong to it.
  script.Block();
  for (const auto& line : lines) {
    script.Line();
    for (const PrintedWord& word : line) {
      script.Word();
      int left = word.left;
      // The left edge moves on by one step per character, so 4711 at 1800 gets boxes at 1800,
      // 1820, 1840 and 1860.
      for (const wchar_t* c = word.text; *c != 0; ++c, left += kCharWidth) {
        script.Rect(static_cast<char16_t>(*c), left, word.top, kCharWidth - 2, kCharHeight, 230);
      }
    }
  }
}

// Returns the first word whose whole text is equal, or null. Comparing whole words matters here,
// because 19,00 is also the end of 119,00.
XDocWord* FindWord(XDocument* document, const std::wstring& text) {
  for (unsigned int i = 0; i < document->GetWordCount(); ++i) {
    if (document->GetWord(i)->GetText() == text) return document->GetWord(i);
  }
  return nullptr;
}

TEST(InvHeaderLocRecoStar, HeaderOfAnInvoiceReadByTheEngine) {
  tarn::testing::TempFolder run;
  tarn::testing::RecordRecoStarJobs(run.File("record.txt"));
  RecoStarScript script;
  ScriptLines(script, {{{L"Rechnungsnummer", 1200, 300}, {L"4711", 1800, 300}},
                       {{L"Rechnungsdatum", 1200, 400}, {L"12.03.2024", 1800, 400}},
                       {{L"Netto", 1200, 2000}, {L"100,00", 1900, 2000}},
                       {{L"MwSt", 1200, 2050}, {L"19,00", 1900, 2050}},
                       {{L"Gesamt", 1200, 2100}, {L"119,00", 1900, 2100}, {L"EUR", 2100, 2100}}});
  // The script has to be in place before the recognizer runs, since it is the source of the
  // characters.
  script.Install(run.File("script.txt"));

  InvoiceDoc doc;
  Image* image = Image::Create();
  // An A4 page at 300 dpi. It can stay blank because the text comes from the script and not from
  // the pixels.
  tarn::testing::MakeBlankPage(image, tarn::testing::PageKind::kBitonal, 2480, 3508, 300, 300);
  doc.bench.document()->GetCDocument()->AddPage()->SetImage(image);
  image->Release();
  PageRecogProfileRecoStar* profile = PageRecogProfileRecoStar::Create(0);
  profile->SetIPP(L"");  // the stand-in engine has no image-processing files
  PageRecognizer* recognizer = profile->CreateRecognizer();
  // Zero means success. The test stops on another value, because without words the steps below
  // have nothing to use.
  ASSERT_EQ(recognizer->Recognize(doc.bench.document(), profile, -1), 0);
  recognizer->Release();
  profile->Release();

  XDocument* document = doc.bench.document();
  for (const wchar_t* text : {L"4711", L"12.03.2024"}) {
    XDocWord* word = FindWord(document, text);
    ASSERT_NE(word, nullptr) << "the engine's word " << text;
    // The first character sorts the two texts: 4711 becomes an invoice number candidate, the other
    // one a date.
    doc.Candidate(text[0] == L'4' ? L"InvoiceNumbers" : L"Dates", word, 0.9);
  }
  // Netto, MwSt and Gesamt are not set up as keywords. The roles of the three amounts follow from
  // the sums: 100 * 0.19 = 19 and 100 + 19 = 119.
  for (const wchar_t* text : {L"100,00", L"19,00", L"119,00"}) {
    XDocWord* word = FindWord(document, text);
    ASSERT_NE(word, nullptr) << "the engine's word " << text;
    doc.Candidate(L"Amounts", word, 1.0);
  }
  doc.Keyword(doc.locator->GetInvoiceNumberKeywordList(), L"Rechnungsnummer");
  doc.Keyword(doc.locator->GetInvoiceDateKeywordList(), L"Rechnungsdatum");
  doc.Country(94, {0.19});
  doc.locator->AddGeoID(94);
  doc.locator->AddCurrency(L"EUR", L"Euro");
  doc.Locate();

  ASSERT_GT(doc.bench.Result()->GetAlternativeCount(), 0u);
  EXPECT_EQ(doc.Text(0, kInvoiceNumber), L"4711");
  EXPECT_EQ(doc.Text(0, kInvoiceDate), L"12.03.2024");
  EXPECT_EQ(doc.Text(0, kTotal), L"119.00");
  EXPECT_EQ(doc.Text(0, kNet1), L"100.00");
  EXPECT_EQ(doc.Text(0, kTax1), L"19.00");
  EXPECT_EQ(doc.Text(0, kRate1), L"0.19");
  EXPECT_EQ(doc.Text(0, 12), L"Euro");
  // The sub-fields lie where the engine placed the characters.
  EXPECT_EQ(doc.Sub(0, kInvoiceNumber)->GetLeft(), 1800);
  // The position has travelled from the script through the recognized word and the candidate into
  // the result, so it must equal the scripted top of 300.
  EXPECT_EQ(doc.Sub(0, kInvoiceNumber)->GetTop(), 300);
}

}  // namespace
}  // namespace Tarn
