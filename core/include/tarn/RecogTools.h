// RecogTools and RecogCache: static helpers of the recognizers.
//
// RecogTools collects recognised words and stores them on a page, and
// tests word separators. The word-building calls keep a rectangle as left,
// top, right, bottom with right and bottom inclusive; an empty rectangle is
// left = top = INT32_MAX, right = bottom = INT32_MIN, so that the first
// BoundingRectangle call takes the character's box as it is.
//
// Joining split numbers (StoreTempWordsToPage with the flag set): engines
// sometimes cut a long number at a narrow gap. Two words that follow each
// other in the list are joined into one when both are made of digits only,
// they overlap vertically, and the gap between them is below the average
// character width of the first word (width / number of characters). The
// joined word has both texts, the union of the rectangles and the lower
// confidence. One pass over the list; cost linear in the number of words.
//
// RecogCache answers the path of the project file that is open in the
// host, which a recognizer uses to find the project's copies of its data
// files. The host sets it when it opens its project; loading or saving a
// Project does not change it (a locator may load a second project of its
// own, which is not the open one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class XDocWord;
class XDocPage;

class TARN_EXPORT RecogTools {
 public:
  // The empty rectangle and the starting confidence of a word in progress.
  static constexpr int32_t kEmptyLow = INT32_MIN;
  static constexpr int32_t kEmptyHigh = INT32_MAX;
  static constexpr double kStartConfidence = 1.0;

  // True for the CJK symbols, kana and unified ideographs (each character
  // is a word of its own) and for the characters of the separator list up
  // to its first zero character; the zero character is never a separator.
  static bool IsSeparatorW(wchar_t c, std::wstring& separators);
  static bool IsSeparatorA(char c, std::string& separators);

  // Widens left, top, right, bottom so that they also cover the given box.
  static void BoundingRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                int32_t& boundLeft, int32_t& boundTop, int32_t& boundRight,
                                int32_t& boundBottom);
  // For a non-empty text appends a new word with that text, rectangle and
  // confidence (marked right to left when asked); then empties the text and
  // resets the rectangle and the confidence for the next word.
  static void StoreTempWordWithConf(std::vector<XDocWord*>& words, std::wstring& text, int32_t& left,
                                    int32_t& top, int32_t& right, int32_t& bottom,
                                    double& confidence, bool rightToLeft);
  // Moves the words into the page in list order and empties the list; the
  // page takes over the list's references.
  static void StoreTempWordsToPage(std::vector<XDocWord*>& words, XDocPage* page,
                                   bool correctSplitNumbers);
};

class TARN_EXPORT RecogCache {
 public:
  // The open project's file, or an empty text.
  static std::wstring GetProjectFilePath();
  static void SetProjectFilePath(const std::wstring& path);
};

}  // namespace Tarn
