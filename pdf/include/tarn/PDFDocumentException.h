// PDFDocumentException: the exception of TarnPDFDoc. Besides the error id and
// message text of BaseException it carries the code text: the PDF engine's
// error code in upper-case hexadecimal ("%X"), or empty when the failure did
// not come from the engine.
//
// Descriptions: for ids 1101 to 1112 the message numbered id - 1000 of the
// component's string table, with the code text and the message text put in
// for its two "%s" (no text put in when the message text is empty); for
// every other id the description of BaseException.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Tarn {

namespace PDFErrorId {
inline constexpr int32_t kModeSwitchRefused = 1;  // manual mode cannot be switched off
inline constexpr int32_t kEngine = 1101;          // the engine cannot be started
inline constexpr int32_t kNotLoaded = 1102;       // no document is open
inline constexpr int32_t kImage = 1103;
inline constexpr int32_t kPageDimensions = 1104;
inline constexpr int32_t kExtractText = 1105;
inline constexpr int32_t kLoad = 1106;
inline constexpr int32_t kPageCount = 1107;
inline constexpr int32_t kDraw = 1108;
inline constexpr int32_t kCreateBitmap = 1109;
inline constexpr int32_t kDrawBitmap = 1110;
inline constexpr int32_t kNoPages = 1111;
inline constexpr int32_t kMissingFile = 1112;
}  // namespace PDFErrorId

class TARN_EXPORT PDFDocumentException : public BaseException {
 public:
  explicit PDFDocumentException(int32_t errorId);
  PDFDocumentException(int32_t errorId, const std::wstring& text);
  // An engine failure: its 8-bit text (Windows-1252) and its error code.
  PDFDocumentException(int32_t errorId, const char* engineText, int32_t engineCode);
  PDFDocumentException(const PDFDocumentException&) = default;
  PDFDocumentException& operator=(const PDFDocumentException&) = default;
  ~PDFDocumentException() override;

  std::wstring GetErrorDescription() const override;
  const std::wstring& GetCodeText() const { return m_codeText; }

  // The text of message `id` of the component's string table.
  static std::wstring MessageText(unsigned int id);

 private:
  std::wstring m_codeText;
};

}  // namespace Tarn
