// ImageCleanupProfileException: a failure of an image cleanup profile; the
// detail text is kept apart from the message.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Tarn {

// Adds to BaseException a detail text held by value, so it travels with each copy of the exception
// and can be read apart from the message.
class TARN_EXPORT ImageCleanupProfileException : public BaseException {
 public:
  explicit ImageCleanupProfileException(int32_t errorId) : BaseException(errorId) {}
  ImageCleanupProfileException(int32_t errorId, const std::wstring& message)
      : BaseException(errorId, message) {}
  // The detail is taken by value and moved in, so passing a temporary copies no text; the shorter
  // constructors leave it empty.
  ImageCleanupProfileException(int32_t errorId, const std::wstring& message, std::wstring detail)
      : BaseException(errorId, message), detail_(std::move(detail)) {}
  ImageCleanupProfileException(const ImageCleanupProfileException&) = default;
  ImageCleanupProfileException& operator=(const ImageCleanupProfileException&) = default;
  ~ImageCleanupProfileException() override;
  std::wstring GetErrorDescription() const override;

  // The reference ends with the exception object; copy the text to keep it longer.
  const std::wstring& GetDetail() const { return detail_; }

 private:
  std::wstring detail_;
};

}  // namespace Tarn
