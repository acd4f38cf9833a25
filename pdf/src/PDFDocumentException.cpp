// PDFDocumentException (see PDFDocumentException.h).
#include "tarn/PDFDocumentException.h"

#include "internal/Resources.h"
#include "tarn/ResMgr.h"
#include "tarn/platform/Format.h"
#include "tarn/platform/Text.h"

namespace Tarn {

// Builds the component's exceptions and, on request, their descriptions. The constructors store
// the id, message text and code text; the message is looked up only when a description is asked
// for.
PDFDocumentException::PDFDocumentException(int32_t errorId) : BaseException(errorId) {}

PDFDocumentException::PDFDocumentException(int32_t errorId, const std::wstring& text)
    : BaseException(errorId, text) {}

PDFDocumentException::PDFDocumentException(int32_t errorId, const char* engineText,
                                           int32_t engineCode)
    : BaseException(errorId, tarn::platform::FromAnsi(engineText != nullptr ? engineText : "")),
      m_codeText(tarn::platform::FormatW(L"%X", static_cast<uint32_t>(engineCode))) {}

PDFDocumentException::~PDFDocumentException() = default;

std::wstring PDFDocumentException::MessageText(unsigned int id) {
  return pdf_detail::Resources().GetString(id);
}

std::wstring PDFDocumentException::GetErrorDescription() const {
  const int32_t id = GetErrorId();
  if (id < PDFErrorId::kEngine || id > PDFErrorId::kMissingFile) {
    return BaseException::GetErrorDescription();
  }
  // Id 1112 reads message 112. A missing file has no code text, so the first mark becomes empty
  // and the path fills the second.
  const unsigned int message = static_cast<unsigned int>(id - 1000);
  if (GetMessageText().empty()) return pdf_detail::Resources().GetString(message);
  return pdf_detail::Resources().GetString(message, m_codeText.c_str(), GetMessageText().c_str(),
                                           nullptr);
}

}  // namespace Tarn
