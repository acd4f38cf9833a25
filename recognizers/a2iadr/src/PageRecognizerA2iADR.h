// PageRecognizerA2iADR: the cursive page recognizer, class
// "RECOG_PAGE_OCR_A2IADR". It sends each page image that needs recognition
// through its engine binding and stores the words in the document's first
// representation (a new one named "A2iADR" when the document has none).
#pragma once

#include <string>

#include "tarn/A2iADREngine.h"
#include "tarn/Recognizer.h"

namespace Tarn {

class XDocPage;
class CDocPage;
class PageRecogProfileA2iADR;

class PageRecognizerA2iADR : public PageRecognizer {
 public:
  // One reference for the caller; BaseException 5 without memory.
  static PageRecognizerA2iADR* Create();
  static const std::wstring& ClassName();
  static std::wstring& DisplayName();
  static std::wstring& Description();

  const std::wstring& GetClassname() override { return ClassName(); }
  const std::wstring& GetDisplayname() override { return DisplayName(); }
  const std::wstring& GetDescription() override { return Description(); }
  void GetVersion(std::wstring& engine, std::wstring& build) override;
  int32_t Init() override { return 0; }
  int32_t Deinit() override { return 0; }
  int32_t Recognize(XDocument* document, PageRecogProfile* profile, int32_t page) override;
  bool IsParallelizable() override { return true; }

 protected:
  PageRecognizerA2iADR();
  ~PageRecognizerA2iADR() override = default;

 private:
  int32_t RecognizePage(XDocPage* page, CDocPage* imagePage, PageRecogProfileA2iADR* profile);

  std::wstring representationName_;
  A2iADREngine engine_;
};

}  // namespace Tarn
