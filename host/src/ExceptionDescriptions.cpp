// The texts of the exceptions: the error id first, then what the exception
// carries (message text, path, index and bound, detail, second text), so a
// log line alone says what failed.
#include <string>

#include "tarn/Collection.h"
#include "tarn/Exceptions.h"

namespace Tarn {
namespace {

// Builds one-line descriptions of the exceptions from a common pattern. Describe writes the kind,
// the id and, if there is one, the message; the overrides then append their own values through
// AddPart, which picks the separator from the text built so far. Describe must therefore run
// first, and the order of the AddPart calls is the order in the log line.
std::wstring Describe(const wchar_t* kind, int32_t errorId, const std::wstring& message) {
  std::wstring text = kind;
  text += L" error ";
  text += std::to_wstring(errorId);
  if (!message.empty()) {
    text += L": ";
    text += message;
  }
  return text;
}

// Appends "label value" after a separator.
void AddPart(std::wstring& text, const wchar_t* label, const std::wstring& value) {
  // Empty values vanish together with their label, so optional details need no test at the call.
  if (value.empty()) return;
  // The first part after the id gets a colon, later ones a semicolon: id 7 with index 5 and bound
  // 3 gives "Index error 7: index 5; bound 3". With a message, the colon is already there and the
  // index follows a semicolon.
  text += text.find(L": ") == std::wstring::npos ? L": " : L"; ";
  text += label;
  text += value;
}

}  // namespace

std::wstring BaseException::GetErrorDescription() const {
  return Describe(L"Base", m_errorId, m_message);
}

std::wstring OutOfBoundsException::GetErrorDescription() const {
  std::wstring text = Describe(L"Index", GetErrorId(), GetMessageText());
  AddPart(text, L"index ", std::to_wstring(m_currentIndex));
  AddPart(text, L"bound ", std::to_wstring(m_maxIndex));
  return text;
}

std::wstring XMLFormatException::GetErrorDescription() const {
  std::wstring text = Describe(L"XML format", GetErrorId(), GetMessageText());
  // The detail speaks for itself, so it is added with an empty label.
  AddPart(text, L"", m_detail);
  return text;
}

std::wstring FileIOException::GetErrorDescription() const {
  std::wstring text = Describe(L"File", GetErrorId(), GetMessageText());
  AddPart(text, L"path ", m_pathname);
  return text;
}

std::wstring UserCanceledException::GetErrorDescription() const {
  // The comma belongs to the kind, because Describe goes on with " error " and the id.
  return Describe(L"Canceled by the user,", GetErrorId(), GetMessageText());
}

StructuredException::StructuredException(int32_t errorId, int32_t code)
    : BaseException(errorId), m_code(code) {}
StructuredException::~StructuredException() = default;

std::wstring StructuredException::GetErrorDescription() const {
  std::wstring text = Describe(L"Structured exception", GetErrorId(), GetMessageText());
  // The code is printed as a signed decimal, so one with the top bit set appears negative:
  // 0xC0000005 reads -1073741819.
  AddPart(text, L"code ", std::to_wstring(m_code));
  return text;
}

// The system error is passed in, not queried here, so the caller has to fetch it before another
// system call can replace it.
WinOperationException::WinOperationException(int32_t errorId, int32_t lastError)
    : BaseException(errorId), m_lastError(lastError) {}
WinOperationException::~WinOperationException() = default;

std::wstring WinOperationException::GetErrorDescription() const {
  std::wstring text = Describe(L"System operation", GetErrorId(), GetMessageText());
  AddPart(text, L"system error ", std::to_wstring(m_lastError));
  return text;
}

std::wstring XmlException::GetErrorDescription() const {
  return Describe(L"XML", GetErrorId(), GetMessageText());
}

std::wstring CollectionException::GetErrorDescription() const {
  std::wstring text = Describe(L"Collection", GetErrorId(), GetMessageText());
  // The id decides which members are worth printing; the others would only mislead in the log.
  switch (GetErrorId()) {
    case ErrorId::kCollectionIndex:
    case kCollectionNullItem:
      AddPart(text, L"index ", std::to_wstring(m_index));
      AddPart(text, L"count ", std::to_wstring(m_count));
      break;
    case ErrorId::kCollectionId:
      AddPart(text, L"no item with id ", std::to_wstring(m_value));
      break;
    case ErrorId::kCollectionName:
      // AddPart would drop an empty name, and that the name was empty is just what the reader
      // needs to know, so a visible word replaces it.
      AddPart(text, L"name ", m_text.empty() ? std::wstring(L"(empty)") : m_text);
      break;
    default:
      // Other ids print whatever text the exception carries, or nothing if it is empty.
      AddPart(text, L"", m_text);
      break;
  }
  return text;
}

std::wstring ImageException::GetErrorDescription() const {
  return Describe(L"Image", GetErrorId(), GetMessageText());
}

std::wstring XDocException::GetErrorDescription() const {
  return Describe(L"Document", GetErrorId(), GetMessageText());
}

std::wstring RecogProfileException::GetErrorDescription() const {
  std::wstring text = Describe(L"Recognition profile", GetErrorId(), GetMessageText());
  AddPart(text, L"", m_secondText);
  return text;
}

}  // namespace Tarn
