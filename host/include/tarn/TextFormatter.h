// TextFormatter: the host's stand-in formatter, type "TextFormatter". It
// rewrites a text by a fixed rule made of a few settings, applied in this
// order:
//   1. every character found in RemoveChars is dropped;
//   2. with TrimSpaces, leading and trailing white space is dropped and every
//      inner run of white space becomes one space;
//   3. with LowerCase, the text is turned to lower case (the base library's
//      case folding, TarnFoldCase);
//   4. the result is refused when AllowedChars is not empty and the result
//      holds a character outside it, or when its length is below MinLength
//      or above MaxLength (0: no upper limit).
// A refused text leaves the item unchanged and marks it as failed (see
// FieldFormatter), with the message "The text "<text>" cannot be formatted
// by <name>.". The settings are kept as attributes of the formatter's XML
// element: RemoveChars, AllowedChars, LowerCase, TrimSpaces, MinLength, MaxLength.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/FieldFormatter.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT TextFormatter : public FieldFormatter {
 public:
  static const std::wstring kType;

  TextFormatter() = default;
  TextFormatter(const TextFormatter&) = default;
  TextFormatter& operator=(const TextFormatter&) = default;
  ~TextFormatter() override;

  bool FormatFieldText(const std::wstring& text, std::wstring& result, std::wstring& message) override;
  bool FormatFieldText(const std::wstring& text, std::wstring& result) override;
  XmlNode* SaveXML(const std::wstring& name) override;
  void LoadXML(XmlNode* node, int major, int minor) override;
  const std::wstring& GetType() override { return kType; }
  std::wstring GetTypeDisplayName() override { return L"Text Formatter"; }

  const std::wstring& GetRemoveChars() const { return m_removeChars; }
  void SetRemoveChars(const std::wstring& v) { m_removeChars = v; }
  const std::wstring& GetAllowedChars() const { return m_allowedChars; }
  void SetAllowedChars(const std::wstring& v) { m_allowedChars = v; }
  bool GetLowerCase() const { return m_lowerCase; }
  void SetLowerCase(bool v) { m_lowerCase = v; }
  bool GetTrimSpaces() const { return m_trimSpaces; }
  void SetTrimSpaces(bool v) { m_trimSpaces = v; }
  int32_t GetMinLength() const { return m_minLength; }
  void SetMinLength(int32_t v) { m_minLength = v; }
  int32_t GetMaxLength() const { return m_maxLength; }
  void SetMaxLength(int32_t v) { m_maxLength = v; }

 private:
  std::wstring m_removeChars;
  std::wstring m_allowedChars;
  bool m_lowerCase = false;
  bool m_trimSpaces = false;
  int32_t m_minLength = 0;
  int32_t m_maxLength = 0;
};

}  // namespace Tarn
