// The system's members of the recognition framework bases: the default
// answers of the profiles and the separator tests.
#include "tarn/RecogProfile.h"
#include "tarn/RecogTools.h"

namespace Tarn {

namespace {
// Characters that are words of their own: CJK symbols and punctuation,
// Hiragana and Katakana, and the CJK unified ideographs up to U+9FA5.
constexpr wchar_t kCjkSymbolsFirst = 0x3000;
constexpr wchar_t kKatakanaLast = 0x30FF;
constexpr wchar_t kIdeographsFirst = 0x4E00;
constexpr wchar_t kIdeographsLast = 0x9FA5;
}  // namespace

bool RecogProfile::CheckForWarnings(eRecogProfileWarningType& /*type*/, std::wstring& /*title*/,
                                    std::wstring& /*text*/) {
  return true;
}

void RecogProfile::Init(RecogProfiles* /*profiles*/) {}

void PageRecogProfile::PrepareForRecognizeOutProc(PageRecognizerCallback* /*callback*/) {}
void PageRecogProfile::EncodeDataForRecognizeOutProc(ByteBuffer& /*buffer*/, unsigned int& /*position*/) {}
void PageRecogProfile::DecodeDataForRecognizeOutProc(ByteBuffer& /*buffer*/, unsigned int& /*position*/) {}

bool RecogTools::IsSeparatorW(wchar_t c, std::wstring& separators) {
  if ((c >= kCjkSymbolsFirst && c <= kKatakanaLast) || (c >= kIdeographsFirst && c <= kIdeographsLast)) {
    return true;
  }
  for (wchar_t s : separators) {
    if (s == 0) break;
    if (s == c) return true;
  }
  return false;
}

bool RecogTools::IsSeparatorA(char c, std::string& separators) {
  for (char s : separators) {
    if (s == 0) break;
    if (s == c) return true;
  }
  return false;
}

}  // namespace Tarn
