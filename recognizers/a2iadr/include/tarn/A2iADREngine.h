// A2iADREngine: the binding of the outside DocumentReader engine for the
// cursive page recognizer.
//
// The engine library "A2iADocumentReader.dll" is loaded at run time from
// "<CommonProgramFiles>\Zelkor\A2iADR30\Interface" and started with its
// parameter folder "...\Zelkor\A2iADR30\Parms"; then a channel, a document
// table made from the library's built-in table text (its "TBL" resource
// 105) and the table's default and input documents are opened. Each page is
// handed over as one byte per pixel (1 for ink, rows without filler); the
// profile's language and vocabulary are uploaded when they changed since the
// last upload (the key "<language>|<path>|<modification time>"); one
// request is run and its words whose score reaches the profile's threshold
// (score >= threshold x 1000) become XDocWord objects.
//
// One engine per process. The engine's state (library, entry points,
// channel, documents, the uploaded persistent data) is process-wide, so it
// is held once and shared: every wrapper object counts as one user, the
// first recognition of any user starts the engine, and the last user's
// destructor shuts it down. One process-wide mutex orders start, every
// recognition and shutdown, so recognizers on several threads take turns.
// A failed start closes what it opened and leaves the engine stopped, so
// the next recognition tries again from the beginning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarn/a2iadr/EngineInterface.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class Image;
class XDocWord;
class PageRecogProfileA2iADR;

class TARN_EXPORT A2iADREngine {
 public:
  A2iADREngine();
  ~A2iADREngine();
  A2iADREngine(const A2iADREngine&) = delete;
  A2iADREngine& operator=(const A2iADREngine&) = delete;

  // Starts the engine once per process; false with the error text.
  // BaseException 17 when the library's own module has no path.
  bool Init(std::wstring& errorText);
  // Stops it; false, and still started, when the engine refuses a close.
  bool Shutdown(std::wstring& errorText);
  // Recognises one page image and appends its words (one reference each).
  // The orientation flag has no effect on this engine.
  bool RecognizeImage(Image* image, PageRecogProfileA2iADR* profile, bool detectOrientation,
                      std::vector<XDocWord*>& words, std::wstring& errorText);

  static bool IsEngineStarted();

  // Appends the result's words that reach the threshold; false, with
  // nothing appended, for a result whose word list cannot be read (a
  // count above kMaxResultWords, or words without a list). A word without
  // text, with an empty text or with a box outside the 32-bit pixel range
  // is skipped.
  static constexpr uint32_t kMaxResultWords = 1000000;
  static bool CollectWords(const A2iARCResult& result, std::vector<XDocWord*>& words, double threshold);
  // The score limit of a threshold: trunc(threshold x 1000 + 0.1) as an
  // unsigned 32-bit number, so a negative threshold lets no word through.
  static uint32_t ScoreLimit(double threshold);
  static std::wstring VocabularyKey(const PageRecogProfileA2iADR* profile);
  // width x height bytes, 1 for ink and 0 for paper, of the image's
  // bitonal form (the image itself is not changed). BaseException 5
  // without memory.
  static std::unique_ptr<uint8_t[]> BuildPixelBytes(const Image* image, uint32_t& width, uint32_t& height);
  static std::wstring WideFromEngineText(const char* text, size_t length);
  static std::wstring LastErrorText();
};

// The part before the last backslash or slash (empty when there is none),
// and the part after it (the whole text when there is none).
TARN_EXPORT std::wstring GetFolderFromPath(const std::wstring& path);
TARN_EXPORT std::wstring GetFileNameFromPath(const std::wstring& path);

}  // namespace Tarn
