// MixedEngine: recognises one page that carries machine print and hand
// print. The page's line-free bitonal image goes to the hand-print detector
// (HandPrintSense, loaded by full path below CommonProgramFiles for every
// page and unloaded after it), which gives the page's hand-print share, up
// to 100 scored regions and two masks of hand-print pixels. From the masks
// the engine makes a machine-print image (the page without hand print) and
// a hand-print image (hand print only), has them recognised through the
// host's page and zone recognizing services with the machine-print and the
// hand-print profile, appends the words to the page, records every region
// as a box and passes on a rotation that a recognition reported. In
// single-profile mode the whole page goes to one profile, chosen by the
// share. The split itself is MaskAlgebra.h.
//
// The line-free image is handed to the detector in the detector's polarity
// (a set bit is white): an image of photometric interpretation 0 (a set bit
// is black) is inverted for the call and inverted back before the engine
// returns, on every way out. One of interpretation 1 holds black as cleared
// bits, which is the detector's form already, and goes as it is; the
// machine-print rules read the line-free image in that same form (a cleared
// bit is ink), so such a page is split exactly as its inverse of
// interpretation 0 would be. (The host's binarization makes interpretation 0
// only.)
//
// Failures: false with the error text set when the page format is not
// supported (202), the machine-print profile is not a page profile (202),
// the detector cannot be loaded (306; also for a path that does not fit in
// 260 characters) or initialised (301), the detection fails (303 with the
// result's name; 309 for a C++ exception of the system's kind, 310 for any
// other: processor faults are not caught on this platform), or a
// machine-print or hand-print recognition fails (the service's text): a page
// is never marked recognised on a partial result.
//
// The detector binding and the engines behind the profiles are
// process-wide: Recognize2 runs under one process-wide lock (recursive, so
// that a recognition started from inside it on the same thread does not
// wait for itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/PageRecognizerCallback.h"
#include "tarn/XDocRotation.h"

namespace Tarn {

class CDocPage;
class Image;
class PageRecogProfileMixed;
class RecogProfile;
class XDocChars;
class XDocPage;

class MixedEngine : public PageRecognizerCallback {
 public:
  static constexpr int kRegionCapacity = 100;
  static constexpr size_t kPathCapacity = 260;

  MixedEngine() = default;
  ~MixedEngine() = default;
  MixedEngine(const MixedEngine&) = delete;
  MixedEngine& operator=(const MixedEngine&) = delete;

  void OnStartPageProcessing(int32_t, int32_t, bool*) override {}
  void OnEndPageProcessing(int32_t, int32_t, bool*) override {}
  void OnReportRecognizedRect(int32_t, int32_t, int32_t, int32_t, int32_t, bool*) override {}
  void OnReportPercentage(int32_t, bool*) override {}
  void OnRotate(int32_t page, eRotationType rotation, bool* keepFirst, bool* keepSecond) override;
  void OnGetRecogProfileByID(int32_t, RecogProfile**) override {}

  bool Recognize2(XDocPage* page, CDocPage* imagePage, int32_t pageIndex, Image* unprocessedCopy,
                  Image* pageCopy, Image* lineFree, PageRecogProfileMixed* profile,
                  RecogProfile* machinePrintProfile, RecogProfile* handPrintProfile,
                  bool detectOrientation, int& handPercent, std::wstring& error,
                  PageRecognizerCallback* outerCallback);

  static bool LoadDetector(std::wstring& error);
  static bool UnloadDetector(std::wstring& error);
  static void BuildRowTable(uint8_t* data, std::vector<uint8_t*>& rows, uint32_t bytesPerRow, uint32_t height);
  static void AddWordFromChars(XDocChars* characters, XDocPage* page);
  static std::wstring DetectorErrorName(int code);
  // The detector's path: CommonProgramFiles, then
  // "\Zelkor\HandPrintSense\HandPrintSense.dll"; false when it does not fit
  // in kPathCapacity characters with its terminator.
  static bool DetectorPath(std::wstring& path);
  // Cuts a zone's characters into words: a blank ends the current word, a
  // separator ends it and is a word of its own, any other character is
  // appended. Empty words are not made.
  static std::vector<XDocChars*> SplitWords(XDocChars* characters, const std::wstring& separators);

  XDocRotationType GetReportedRotation() const { return m_reportedRotation; }
  bool RotationReported() const { return m_rotationReported; }

 private:
  bool RecognizeLocked(XDocPage* page, CDocPage* imagePage, int32_t pageIndex, Image* unprocessedCopy,
                       Image* pageCopy, Image* lineFree, PageRecogProfileMixed* profile,
                       RecogProfile* machinePrintProfile, RecogProfile* handPrintProfile,
                       bool detectOrientation, int& handPercent, std::wstring& error,
                       PageRecognizerCallback* outerCallback);

  XDocRotationType m_requestedRotation = XDocRotationNone;
  XDocRotationType m_reportedRotation = XDocRotationNone;
  PageRecognizerCallback* m_outerCallback = nullptr;
  bool m_rotationReported = false;
  bool m_keepRotation[2] = {false, false};
};

}  // namespace Tarn
