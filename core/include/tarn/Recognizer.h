// Recognizer, PageRecognizer and ZoneRecognizer: the recognizers that a
// recognition profile creates. A page recognizer stores the words of one or
// every page in the document; a zone recognizer reads one or several
// rectangles of an image and returns their texts and confidences.
//
// Recognizers are reference counted: whoever creates one holds one
// reference and gives it back with Release, which deletes the recognizer
// when the count drops to 0 or below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"

namespace Tarn {

class XDocument;
class XDocChars;
class Image;
class PageRecogProfile;
class ZoneRecogProfile;
class PageRecognizerCallback;

class TARN_EXPORT Recognizer {
 public:
  Recognizer(const Recognizer& other) : refCount_(other.refCount_) {}
  Recognizer& operator=(const Recognizer& other) {
    refCount_ = other.refCount_;
    return *this;
  }

  int32_t AddRefCount();
  int32_t Release();

 protected:
  Recognizer();
  virtual ~Recognizer();

 private:
  int32_t refCount_ = 0;
};

class TARN_EXPORT PageRecognizer : public Recognizer {
 public:
  PageRecognizer(const PageRecognizer& other) = default;
  PageRecognizer& operator=(const PageRecognizer& other) = default;

  void SetCallback(PageRecognizerCallback* callback) { callback_ = callback; }

  // Whether a page takes part in a recognition run: a page marked to be
  // recognised (execute) always does; otherwise a page marked to be left
  // out (suppress) does not, unless the run asks for that one page alone
  // (page is 0 or more); any other page does.
  static bool IsOCRNeeded(bool suppressOCR, bool executeOCR, int32_t page);

  virtual const std::wstring& GetClassname() = 0;
  virtual const std::wstring& GetDisplayname() = 0;
  virtual const std::wstring& GetDescription() = 0;
  virtual void GetVersion(std::wstring& engine, std::wstring& build) = 0;
  virtual int32_t Init() = 0;
  virtual int32_t Deinit() = 0;
  // Recognises page `page` (from 0), or every page when it is -1.
  virtual int32_t Recognize(XDocument* document, PageRecogProfile* profile, int32_t page) = 0;
  virtual bool IsParallelizable() = 0;

 protected:
  PageRecognizer() = default;
  PageRecognizerCallback* callback_ = nullptr;
};

class TARN_EXPORT ZoneRecognizer : public Recognizer {
 public:
  ZoneRecognizer(const ZoneRecognizer& other) = default;
  ZoneRecognizer& operator=(const ZoneRecognizer& other) = default;

  virtual const std::wstring& GetClassname() = 0;
  virtual const std::wstring& GetDisplayname() = 0;
  virtual const std::wstring& GetDescription() = 0;
  virtual void GetVersion(std::wstring& engine, std::wstring& build) = 0;
  virtual int32_t Init() = 0;
  virtual int32_t Deinit() = 0;
  // Several rectangles of one image in one call: one text and one
  // confidence per rectangle, in the order of the vectors.
  virtual int32_t Recognize2(Image* image, ZoneRecogProfile* profile, int32_t count,
                             std::vector<int32_t>& lefts, std::vector<int32_t>& tops,
                             std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                             std::vector<std::wstring>& texts, std::vector<double>& confidences,
                             bool withDiagnostics, std::wstring* diagnostics) = 0;
  // One rectangle: its text and confidence, and its characters when a
  // collection is given (placed relative to the image).
  virtual int32_t Recognize(Image* image, ZoneRecogProfile* profile, int32_t left, int32_t top,
                            int32_t width, int32_t height, std::wstring& text, double& confidence,
                            XDocChars* characters, bool withDiagnostics, std::wstring* diagnostics) = 0;

 protected:
  ZoneRecognizer() = default;
};

}  // namespace Tarn
