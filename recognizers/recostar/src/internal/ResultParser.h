// ResultParser: the callbacks through which one engine result is walked, and
// ParseResult, the walk itself.
//
// The walk reads the result document in reading order: blocks (a block with
// its skip property set is left out), their lines, words, characters and the
// characters' alternatives; line indices restart at 0 in each block. A word
// of kind 9 is left out whole; a word of kind 10 (a joining word) whose first
// character is not a word separator continues the word before it, and the
// word after it continues it in turn. Confidences 0-255 become 0.0-1.0.
//
// A result turned by 90, 180 or 270 degrees is reported with OnOrientation,
// and every character box is carried into the turned frame: its four corners
// are mapped (ResultBox.h) and the box handed on is their bounding rectangle
// (left, top, right, bottom with left <= right, top <= bottom). An unturned
// box is the origin and origin + (dx1, dy2). Any other angle is reported and
// its boxes are handed on as they are. Cost: linear in the result.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/recostar/PObject.h"

namespace Tarn {

class ResultParser {
 public:
  virtual ~ResultParser() = default;
  virtual void OnStartLine(int32_t line) = 0;
  virtual void OnEndLine() = 0;
  virtual void OnStartWord(int32_t word) = 0;
  virtual void OnCharacter(wchar_t code, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           double confidence, bool rejected) = 0;
  virtual void OnAlternative(wchar_t code, int32_t left, int32_t top, int32_t right, int32_t bottom,
                             double confidence) = 0;
  virtual void OnEndDocument() = 0;
  virtual void OnOrientation(int32_t degrees) = 0;
  virtual bool WantsAlternatives() = 0;
};

// Engine word kinds with a rule of their own.
constexpr int32_t kSkippedWordKind = 9;
constexpr int32_t kJoiningWordKind = 10;
// How a character that the engine rejects is stored.
constexpr wchar_t kRejectedCode = L'^';
constexpr double kRejectedConfidence = 0.1;
// The engine version both recognizers report.
void GetRecoStarVersion(std::wstring& engine, std::wstring& build);
// The largest engine confidence.
constexpr double kEngineConfidenceScale = 255.0;

// False when the result document cannot be opened; BaseException 3002 when
// the engine's result-parser library is missing.
bool ParseResult(const RecoStar::PObject& result, int32_t imageWidth, int32_t imageHeight,
                 std::wstring& wordSeparators, ResultParser* parser);

}  // namespace Tarn
