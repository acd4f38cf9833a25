// The exceptions of the project model: ClassNodeException (a class of the
// class tree) and LocatorException (a locator and its definition).
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Tarn {

// Carries a failure as an error number for BaseException plus whatever details the chosen
// constructor takes, which handlers read back through the getters or as text from
// GetErrorDescription. The second exception type works the same way but adds no fields of its own.
class TARN_EXPORT ClassNodeException : public BaseException {
 public:
  explicit ClassNodeException(int32_t errorId) : BaseException(errorId) {}
  ClassNodeException(int32_t errorId, int32_t value) : BaseException(errorId), value_(value) {}
  // A single text goes to the base as its message, not into first_, so GetFirstDetail stays empty
  // here.
  ClassNodeException(int32_t errorId, const std::wstring text) : BaseException(errorId, text) {}
  // Two texts become the details and the base gets only the number; the message needs the
  // three-text form.
  ClassNodeException(int32_t errorId, const std::wstring first, const std::wstring second)
      : BaseException(errorId), first_(first), second_(second) {}
  ClassNodeException(int32_t errorId, const std::wstring first, const std::wstring second,
                     const std::wstring message)
      : BaseException(errorId, message), first_(first), second_(second) {}
  ClassNodeException(const ClassNodeException&) = default;
  ClassNodeException& operator=(const ClassNodeException&) = default;
  ~ClassNodeException() override;
  std::wstring GetErrorDescription() const override;

  // The reference lives only as long as this exception object, so copy the text to keep it after
  // the handler.
  const std::wstring& GetFirstDetail() const { return first_; }
  const std::wstring& GetSecondDetail() const { return second_; }
  int32_t GetValue() const { return value_; }

 private:
  std::wstring first_;
  std::wstring second_;
  // Stays 0 unless the number constructor sets it, so 0 can also mean that no value was given.
  int32_t value_ = 0;
};

class TARN_EXPORT LocatorException : public BaseException {
 public:
  explicit LocatorException(int32_t errorId) : BaseException(errorId) {}
  LocatorException(int32_t errorId, const std::wstring& message) : BaseException(errorId, message) {}
  LocatorException(const LocatorException&) = default;
  LocatorException& operator=(const LocatorException&) = default;
  ~LocatorException() override;
  std::wstring GetErrorDescription() const override;
};

}  // namespace Tarn
