// Extraction documents with text, made in code: one representation whose
// pages hold the given lines, each word a box of its own (words 60 pixels
// apart, lines 40 pixels apart), with the text lines analysed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"

namespace tarn::testing {

using PageLines = std::vector<std::wstring>;

inline Tarn::XDocument* MakeTextDocument(const std::vector<PageLines>& pages) {
  Tarn::XDocument* document = Tarn::XDocument::Create();
  Tarn::XDocRepresentation* representation = Tarn::XDocRepresentation::Create();
  document->AddRepresentation(representation);
  for (const PageLines& lines : pages) {
    Tarn::XDocPage* page = representation->AddPage();
    page->SetWidth(2000);
    page->SetHeight(3000);
    page->SetXResolution(300);
    page->SetYResolution(300);
    for (size_t row = 0; row < lines.size(); ++row) {
      std::wistringstream words(lines[row]);
      int32_t left = 10;
      for (std::wstring text; words >> text;) {
        Tarn::XDocWord* word = Tarn::XDocWord::Create();
        word->SetText(text);
        word->SetLeft(left);
        word->SetTop(static_cast<int32_t>(10 + 40 * row));
        word->SetWidth(50);
        word->SetHeight(20);
        page->AddNewWord(word);
        word->Release();
        left += 60;
      }
    }
    page->AnalyzeLines();
  }
  representation->Release();
  return document;
}

}  // namespace tarn::testing
