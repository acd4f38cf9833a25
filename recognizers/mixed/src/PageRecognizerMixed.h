// PageRecognizerMixed: the page recognizer of the mixed-print profile. For
// every page of the run it removes the page's old items, makes a full copy
// of the page image, a binarized copy with the form lines removed and, when
// lines are to stay in the machine print, an unprocessed copy; runs the
// engine (MixedEngine.h) and runs it again, on images turned the same way,
// when a recognition turned the page (at most three passes); stores the
// page's hand-print percentage as the document value "PercentageHP_Page<i>"
// and marks the page recognised.
//
// Failures are thrown: PageRecognizerExceptionMixed 3001 for a missing
// argument or a profile of another class, 3002 with the engine's text. A
// page without an image, or whose binarization fails, keeps its items, is
// not marked and gets no percentage value.
#pragma once

#include <cstdint>
#include <string>

#include "MixedEngine.h"
#include "tarn/Recognizer.h"

namespace Tarn {

class CDocPage;
class PageRecogProfileMixed;
class RecogProfile;
class XDocPage;
class XDocRepresentation;

class PageRecognizerMixed : public PageRecognizer {
 public:
  static const std::wstring& ClassName();
  // One reference for the caller; BaseException 5 without memory.
  static PageRecognizerMixed* Create();

  const std::wstring& GetClassname() override { return ClassName(); }
  const std::wstring& GetDisplayname() override { return DisplayName(); }
  const std::wstring& GetDescription() override { return Description(); }
  // "1.0" and "5,5,4502".
  void GetVersion(std::wstring& engine, std::wstring& build) override;
  int32_t Init() override { return 0; }
  int32_t Deinit() override { return 0; }
  int32_t Recognize(XDocument* document, PageRecogProfile* profile, int32_t page) override;
  // The engine runs under one process-wide lock.
  bool IsParallelizable() override { return true; }

  // One page; false when it was left alone (no image, or no binarized copy).
  bool RecognizePage(XDocRepresentation* representation, XDocPage* page, CDocPage* imagePage, int32_t index,
                     PageRecogProfileMixed* profile, RecogProfile* machinePrintProfile,
                     RecogProfile* handPrintProfile, int& percent);

  static std::wstring& DisplayName();
  static std::wstring& Description();

 protected:
  PageRecognizerMixed();
  ~PageRecognizerMixed() override;

 private:
  std::wstring m_name = L"Mixed";
  MixedEngine m_engine;
};

}  // namespace Tarn
