// The host's word-storing helpers of the recognizers (see RecogTools.h).
#include <algorithm>
#include <cstdint>

#include "tarn/RecogTools.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocWord.h"

namespace Tarn {

namespace {

bool AllDigits(const std::wstring& text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Boxes come from engines, which are outside input: every sum and
// difference of coordinates is taken in 64 bits, and a stored word's extent
// is held so that its right and bottom edge (origin + extent) stay within
// 32 bits.
int32_t Extent(int64_t origin, int64_t extent) {
  const int64_t most = int64_t(INT32_MAX) - std::max<int64_t>(origin, 0);
  return static_cast<int32_t>(std::clamp<int64_t>(extent, 0, most));
}

int64_t Right(const XDocWord* word) { return int64_t(word->GetLeft()) + word->GetWidth(); }
int64_t Bottom(const XDocWord* word) { return int64_t(word->GetTop()) + word->GetHeight(); }

// Whether `next` continues the number in `word`: both digits only, on the
// same band of the page, and closer than one average character of `word`.
bool IsSplitNumber(XDocWord* word, XDocWord* next) {
  if (!AllDigits(word->GetText()) || !AllDigits(next->GetText())) return false;
  const bool sameBand = next->GetTop() < Bottom(word) && word->GetTop() < Bottom(next);
  if (!sameBand) return false;
  const int64_t gap = int64_t(next->GetLeft()) - Right(word);
  const int64_t characterWidth = word->GetWidth() / static_cast<int64_t>(word->GetText().size());
  return gap >= 0 && gap < characterWidth;
}

// Appends `next` to `word`: texts, the union of the rectangles and the
// lower confidence.
void JoinWords(XDocWord* word, XDocWord* next) {
  const int32_t left = std::min(word->GetLeft(), next->GetLeft());
  const int32_t top = std::min(word->GetTop(), next->GetTop());
  const int64_t right = std::max(Right(word), Right(next));
  const int64_t bottom = std::max(Bottom(word), Bottom(next));
  word->SetText(word->GetText() + next->GetText());
  word->SetLeft(left);
  word->SetTop(top);
  word->SetWidth(Extent(left, right - left));
  word->SetHeight(Extent(top, bottom - top));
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
    word->SetWidth(Extent(left, int64_t(right) - left + 1));
    word->SetHeight(Extent(top, int64_t(bottom) - top + 1));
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
