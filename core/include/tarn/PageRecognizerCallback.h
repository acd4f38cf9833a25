// PageRecognizerCallback: how a page recognizer reports progress and asks
// the host questions while it runs. Every operation but the last carries a
// flag through which the host can ask the recognizer to stop. The host's
// page-recognizing service implements it.
#pragma once

#include <cstdint>

#include "tarn/RecogTypes.h"

namespace Tarn {

class RecogProfile;

class PageRecognizerCallback {
 public:
  virtual void OnStartPageProcessing(int32_t page, int32_t pageCount, bool* cancel) = 0;
  virtual void OnEndPageProcessing(int32_t page, int32_t pageCount, bool* cancel) = 0;
  virtual void OnReportRecognizedRect(int32_t page, int32_t left, int32_t top, int32_t width,
                                      int32_t height, bool* cancel) = 0;
  virtual void OnReportPercentage(int32_t percent, bool* cancel) = 0;
  virtual void OnRotate(int32_t page, eRotationType rotation, bool* cancel, bool* retry) = 0;
  virtual void OnGetRecogProfileByID(int32_t id, RecogProfile** profile) = 0;
};

}  // namespace Tarn
