// PageRecognizerRecoStar: the RecoStar page recognizer. For every page of a
// document that takes part in the run it hands the page image to the engine,
// receives the recognised text through its ResultParser side as words with
// boxes and confidences, and stores them into the page of the document's
// first representation (a new representation "RecoStar" when the document has
// none); it then rotates the page image when the engine found it turned and
// marks the page as recognised.
//
// Orientation: detection runs only for a page whose rotation is unknown and
// only when the profile asks for it. When the engine reports a turned page,
// the host's callback may cancel the rotation or ask for a second pass
// without detection. Words are stored in the turned frame; when the page is
// not rotated after all, they are carried back into the frame of the page as
// it lies, so boxes always match the page image. The profile's detection
// flag is switched off for a retry and restored on every way out.
//
// Failures are thrown: PageRecognizerExceptionRecoStar 3001 for a missing
// argument or a profile that is not a RecoStar page profile, 3002 with the
// engine's reason for a failed pass (the engine state is reset first).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/ResultParser.h"
#include "tarn/Recognizer.h"
#include "tarn/XDocRotation.h"

namespace Tarn {

class XDocument;
class XDocPage;
class XDocWord;
class CDocPage;
class PageRecogProfile;
class PageRecogProfileRecoStar;

class PageRecognizerRecoStar : public PageRecognizer, public ResultParser {
 public:
  // The class name, made on first use; the library's module object makes
  // it at load, so that it outlives the unregistration at unload.
  static const std::wstring& ClassName();

  // A new recognizer holding one reference; BaseException 5 without memory.
  static PageRecognizerRecoStar* Create();

  const std::wstring& GetClassname() override { return ClassName(); }
  const std::wstring& GetDisplayname() override { return DisplayName(); }
  const std::wstring& GetDescription() override { return Description(); }
  // "5.0.3.475" and "5,5,4502".
  void GetVersion(std::wstring& engine, std::wstring& build) override;
  int32_t Init() override { return 0; }
  int32_t Deinit() override { return 0; }
  int32_t Recognize(XDocument* document, PageRecogProfile* profile, int32_t page) override;
  // The engine is reached under one process-wide lock.
  bool IsParallelizable() override { return true; }

  void OnStartLine(int32_t line) override;
  void OnEndLine() override;
  void OnStartWord(int32_t word) override;
  void OnCharacter(wchar_t code, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   double confidence, bool rejected) override;
  void OnAlternative(wchar_t, int32_t, int32_t, int32_t, int32_t, double) override {}
  void OnEndDocument() override {}
  void OnOrientation(int32_t degrees) override;
  bool WantsAlternatives() override { return false; }

  static std::wstring& DisplayName();
  static std::wstring& Description();

 protected:
  PageRecognizerRecoStar();
  ~PageRecognizerRecoStar() override;

 private:
  int32_t RecognizeDocumentPages(XDocument* document, PageRecogProfileRecoStar* profile, int32_t page);
  int32_t RecognizeSinglePage(XDocument* document, PageRecogProfileRecoStar* profile, int32_t index);
  int32_t RecognizePageImage(XDocPage* documentPage, CDocPage* imagePage,
                             PageRecogProfileRecoStar* profile, int32_t index);
  void AddCharacterToWord(wchar_t code, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          double confidence);
  void StoreWord();
  // Carries the page's words from the turned frame back to the page as it lies.
  void UnturnWords(XDocPage* page);
  void ReleaseLineWords();

  std::wstring m_name;
  XDocPage* m_currentPage = nullptr;
  std::wstring m_wordSeparators;
  bool m_correctSplitNumbers = false;
  XDocRotationType m_rotation = XDocRotationNone;
  std::vector<XDocWord*> m_lineWords;
  std::wstring m_wordText;
  int32_t m_wordLeft = 0, m_wordTop = 0, m_wordRight = 0, m_wordBottom = 0;
  double m_wordConfidence = 1.0;
  bool m_newWordPending = false;
  bool m_retryRequested = false;
  // The engine's angle of the running pass and the size of the image it got.
  int32_t m_degrees = 0;
  int32_t m_imageWidth = 0;
  int32_t m_imageHeight = 0;
};

}  // namespace Tarn
