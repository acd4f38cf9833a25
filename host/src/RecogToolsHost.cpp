// The host's word-storing helpers of the recognizers (see RecogTools.h).
#include <algorithm>

#include "tarn/RecogTools.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocWord.h"

namespace Tarn {

namespace {

bool AllDigits(const std::wstring& text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Whether `next` continues the number in `word`: both digits only, on the
// same band of the page, and closer than one average character of `word`.
bool IsSplitNumber(XDocWord* word, XDocWord* next) {
  if (!AllDigits(word->GetText()) || !AllDigits(next->GetText())) return false;
  const bool sameBand = next->GetTop() < word->GetBottom() && word->GetTop() < next->GetBottom();
  if (!sameBand) return false;
  const int32_t gap = next->GetLeft() - word->GetRight();
  const int32_t characterWidth = word->GetWidth() / static_cast<int32_t>(word->GetText().size());
  return gap >= 0 && gap < characterWidth;
}

// Appends `next` to `word`: texts, the union of the rectangles and the
// lower confidence.
void JoinWords(XDocWord* word, XDocWord* next) {
  const int32_t left = std::min(word->GetLeft(), next->GetLeft());
  const int32_t top = std::min(word->GetTop(), next->GetTop());
  const int32_t right = std::max(word->GetRight(), next->GetRight());
  const int32_t bottom = std::max(word->GetBottom(), next->GetBottom());
  word->SetText(word->GetText() + next->GetText());
  word->SetLeft(left);
  word->SetTop(top);
  word->SetWidth(right - left);
  word->SetHeight(bottom - top);
  word->SetConf(std::min(word->GetConf(), next->GetConf()));
}

}  // namespace

void RecogTools::BoundingRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   int32_t& boundLeft, int32_t& boundTop, int32_t& boundRight,
                                   int32_t& boundBottom) {
  boundLeft = std::min(boundLeft, left);
  boundTop = std::min(boundTop, top);
  boundRight = std::max(boundRight, right);
  boundBottom = std::max(boundBottom, bottom);
}

void RecogTools::StoreTempWordWithConf(std::vector<XDocWord*>& words, std::wstring& text, int32_t& left,
                                       int32_t& top, int32_t& right, int32_t& bottom,
                                       double& confidence, bool rightToLeft) {
  if (!text.empty()) {
    XDocWord* word = XDocWord::Create();
    word->SetText(text);
    // The rectangle's right and bottom are inclusive.
    word->SetLeft(left);
    word->SetTop(top);
    word->SetWidth(right >= left ? right - left + 1 : 0);
    word->SetHeight(bottom >= top ? bottom - top + 1 : 0);
    word->SetConf(confidence);
    word->SetRightToLeft(rightToLeft);
    words.push_back(word);
  }
  text.clear();
  left = kEmptyHigh;
  top = kEmptyHigh;
  right = kEmptyLow;
  bottom = kEmptyLow;
  confidence = kStartConfidence;
}

void RecogTools::StoreTempWordsToPage(std::vector<XDocWord*>& words, XDocPage* page,
                                      bool correctSplitNumbers) {
  XDocWord* pending = nullptr;
  for (XDocWord* word : words) {
    if (pending != nullptr && correctSplitNumbers && IsSplitNumber(pending, word)) {
      JoinWords(pending, word);
      word->Release();
      continue;
    }
    if (pending != nullptr) {
      if (page != nullptr) page->AddNewWord(pending);
      pending->Release();
    }
    pending = word;
  }
  if (pending != nullptr) {
    if (page != nullptr) page->AddNewWord(pending);
    pending->Release();
  }
  words.clear();
}

}  // namespace Tarn
