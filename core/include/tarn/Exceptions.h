// The exception family through which every class-based component reports a
// failure: a numeric error id, an optional message text and, in the
// subclasses, the values that describe the failure (an index and its bound,
// a path, a second text). Exceptions are thrown by value and caught by
// reference; the COM entry points turn a caught BaseException into a COM
// failure.
//
// The constructors, copies and accessors are inline; GetErrorDescription()
// (the text shown to a user) lives in the host part of TarnCore and always
// names the error id and, when there is one, the message text or path.
//
// The spare 32-bit values that no constructor sets and nothing reads (in the
// base and in the file, image and XML exceptions) are left out; the values
// that a constructor does not name are 0.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "tarn/platform/Export.h"

namespace Tarn {

// Error ids thrown by the base classes themselves.
namespace ErrorId {
inline constexpr int32_t kMissingObject = 1;          // a required object is missing
inline constexpr int32_t kUnusableData = 3;           // folder or stream cannot be used
inline constexpr int32_t kOutOfMemory = 5;            // a static Create got no memory
inline constexpr int32_t kNoRegistration = 8;         // no registration result for a zone
inline constexpr int32_t kIndexOutOfBounds = 8;       // OutOfBoundsException: table index
inline constexpr int32_t kNotSupported = 17;          // operation or data not supported
inline constexpr int32_t kUserCanceled = 20;          // cancelled through a callback
inline constexpr int32_t kEntryPointRetired = 25;     // entry point no longer supported
inline constexpr int32_t kImageNotProcessable = 103;  // ImageException
inline constexpr int32_t kCollectionIndex = 1001;     // index out of range
inline constexpr int32_t kCollectionId = 1002;        // no item with the id
inline constexpr int32_t kCollectionName = 1003;      // name unknown or already taken
inline constexpr int32_t kStreamWrite = 2001;         // writing a stream failed
inline constexpr int32_t kFileCreate = 2002;          // create, copy or move failed
inline constexpr int32_t kDictionaryWrite = 2003;     // dictionary file not written
inline constexpr int32_t kStreamRead = 2004;          // reading a stream or model failed
}  // namespace ErrorId

class TARN_EXPORT BaseException {
 public:
  explicit BaseException(int32_t errorId) : m_errorId(errorId) {}
  BaseException(int32_t errorId, const std::wstring& text)
      : m_errorId(errorId), m_message(text) {}
  BaseException(const BaseException&) = default;
  BaseException& operator=(const BaseException&) = default;
  virtual ~BaseException() = default;

  // The text shown to a user: at least the error id and the message text or
  // path when one was given.
  virtual std::wstring GetErrorDescription() const;

  int32_t GetErrorId() const { return m_errorId; }
  const std::wstring& GetMessageText() const { return m_message; }

 private:
  int32_t m_errorId;
  std::wstring m_message;
};

class TARN_EXPORT OutOfBoundsException : public BaseException {
 public:
  OutOfBoundsException(int32_t errorId, int32_t currentIndex, int32_t maxIndex)
      : BaseException(errorId), m_currentIndex(currentIndex), m_maxIndex(maxIndex) {}
  OutOfBoundsException(const OutOfBoundsException&) = default;
  OutOfBoundsException& operator=(const OutOfBoundsException&) = default;
  ~OutOfBoundsException() override = default;
  std::wstring GetErrorDescription() const override;

  int32_t GetCurrentIndex() const { return m_currentIndex; }
  int32_t GetMaxIndex() const { return m_maxIndex; }

 private:
  int32_t m_currentIndex;
  int32_t m_maxIndex;
};

// Malformed XML: the base text stays empty, the detail is kept apart.
class TARN_EXPORT XMLFormatException : public BaseException {
 public:
  XMLFormatException(int32_t errorId, const std::wstring& detail)
      : BaseException(errorId), m_detail(detail) {}
  XMLFormatException(const XMLFormatException&) = default;
  XMLFormatException& operator=(const XMLFormatException&) = default;
  ~XMLFormatException() override = default;
  std::wstring GetErrorDescription() const override;

  const std::wstring& GetDetail() const { return m_detail; }

 private:
  std::wstring m_detail;
};

class TARN_EXPORT FileIOException : public BaseException {
 public:
  explicit FileIOException(int32_t errorId) : BaseException(errorId) {}
  FileIOException(int32_t errorId, const std::wstring& pathname)
      : BaseException(errorId), m_pathname(pathname) {}
  FileIOException(const FileIOException&) = default;
  FileIOException& operator=(const FileIOException&) = default;
  ~FileIOException() override = default;
  std::wstring GetErrorDescription() const override;

  const std::wstring& GetPathname() const { return m_pathname; }

 private:
  std::wstring m_pathname;
};

class TARN_EXPORT UserCanceledException : public BaseException {
 public:
  explicit UserCanceledException(int32_t errorId) : BaseException(errorId) {}
  UserCanceledException(const UserCanceledException&) = default;
  UserCanceledException& operator=(const UserCanceledException&) = default;
  ~UserCanceledException() override = default;
  std::wstring GetErrorDescription() const override;
};

// A failure raised by the operating system as a structured exception; the
// value is the system's exception code.
class TARN_EXPORT StructuredException : public BaseException {
 public:
  StructuredException(int32_t errorId, int32_t code);
  StructuredException(const StructuredException&) = default;
  StructuredException& operator=(const StructuredException&) = default;
  ~StructuredException() override;
  std::wstring GetErrorDescription() const override;

  int32_t GetCode() const { return m_code; }

 private:
  int32_t m_code;
};

// A failed operating-system call; the value is the system's last error.
class TARN_EXPORT WinOperationException : public BaseException {
 public:
  WinOperationException(int32_t errorId, int32_t lastError);
  WinOperationException(const WinOperationException&) = default;
  WinOperationException& operator=(const WinOperationException&) = default;
  ~WinOperationException() override;
  std::wstring GetErrorDescription() const override;

  int32_t GetLastErrorCode() const { return m_lastError; }

 private:
  int32_t m_lastError;
};

class TARN_EXPORT XmlException : public BaseException {
 public:
  explicit XmlException(int32_t errorId) : BaseException(errorId) {}
  XmlException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  XmlException(const XmlException&) = default;
  XmlException& operator=(const XmlException&) = default;
  ~XmlException() override = default;
  std::wstring GetErrorDescription() const override;
};

// Errors of the collections: 1001 carries an index and the item count, 1002
// an id (the value), 1003 a name (the text).
class TARN_EXPORT CollectionException : public BaseException {
 public:
  CollectionException(int32_t errorId, int32_t index, int32_t count)
      : BaseException(errorId), m_index(index), m_count(count) {}
  CollectionException(int32_t errorId, int32_t value)
      : BaseException(errorId), m_value(value) {}
  CollectionException(int32_t errorId, std::wstring text)
      : BaseException(errorId), m_text(std::move(text)) {}
  CollectionException(const CollectionException&) = default;
  CollectionException& operator=(const CollectionException&) = default;
  ~CollectionException() override = default;
  std::wstring GetErrorDescription() const override;

  int32_t GetIndex() const { return m_index; }
  int32_t GetCount() const { return m_count; }
  int32_t GetValue() const { return m_value; }
  const std::wstring& GetText() const { return m_text; }

 private:
  int32_t m_index = 0;
  int32_t m_count = 0;
  int32_t m_value = 0;
  std::wstring m_text;
};

class TARN_EXPORT ImageException : public BaseException {
 public:
  explicit ImageException(int32_t errorId) : BaseException(errorId) {}
  ImageException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  ImageException(const ImageException&) = default;
  ImageException& operator=(const ImageException&) = default;
  ~ImageException() override = default;
  std::wstring GetErrorDescription() const override;
};

class TARN_EXPORT XDocException : public BaseException {
 public:
  explicit XDocException(int32_t errorId) : BaseException(errorId) {}
  XDocException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  XDocException(const XDocException&) = default;
  XDocException& operator=(const XDocException&) = default;
  ~XDocException() override = default;
  std::wstring GetErrorDescription() const override;
};

// A failure of a recognition profile: the message text and a second text
// (for example the setting or file concerned).
class TARN_EXPORT RecogProfileException : public BaseException {
 public:
  explicit RecogProfileException(int32_t errorId) : BaseException(errorId) {}
  RecogProfileException(int32_t errorId, const std::wstring& text)
      : BaseException(errorId, text) {}
  RecogProfileException(int32_t errorId, const std::wstring& text, std::wstring secondText)
      : BaseException(errorId, text), m_secondText(std::move(secondText)) {}
  RecogProfileException(const RecogProfileException&) = default;
  RecogProfileException& operator=(const RecogProfileException&) = default;
  ~RecogProfileException() override = default;
  std::wstring GetErrorDescription() const override;

  const std::wstring& GetSecondText() const { return m_secondText; }

 private:
  std::wstring m_secondText;
};

}  // namespace Tarn
