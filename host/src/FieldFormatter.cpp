// The host's members of FieldFormatter, the formatter type registry and the
// stand-in TextFormatter (see FieldFormatter.h and TextFormatter.h).
#include "tarn/FieldFormatter.h"

#include <cwctype>
#include <map>

#include "tarn/StringUtils.h"
#include "tarn/AmountFormatter.h"
#include "tarn/DateFormatter.h"
#include "tarn/TextFormatter.h"
#include "tarn/XDocField.h"
#include "tarn/XDocTable.h"
#include "tarn/XDocValidationItem.h"
#include "tarn/XmlNode.h"

namespace Tarn {

FieldFormatter::~FieldFormatter() = default;

// Runs the item's text through FormatFieldText and writes the outcome back. A refused text stays
// in the item unchanged, with the failure flag and message set; an accepted one is replaced and
// the flag cleared.
bool FieldFormatter::FormatValItem(XDocValidationItem* item) {
  if (item == nullptr) return false;
  std::wstring result;
  std::wstring message;
  if (!FormatFieldText(item->GetText(), result, message)) {
    item->SetFormattingFailed(true);
    item->SetErrorDescription(message);
    return false;
  }
  item->SetText(result);
  item->SetFormattingFailed(false);
  return true;
}

bool FieldFormatter::FormatField(XDocField* field) { return FormatValItem(field); }

bool FieldFormatter::FormatTableCell(XDocTableCell* cell) { return FormatValItem(cell); }

bool FieldFormatter::FormatFolderField(XFolderField* /*field*/) { return false; }

// Derived formatters call this first and add their own properties to the node it returns. LoadXML
// does not read Type back, so an object of the right type must exist before loading.
XmlNode* FieldFormatter::SaveXML(const std::wstring& name) {
  XmlNode* node = XmlNode::Create(name);
  node->AddProperty(L"Name", m_name);
  node->AddProperty(L"Type", GetType());
  return node;
}

// The throw on a null node also covers derived versions, which call this before they touch the
// node themselves.
void FieldFormatter::LoadXML(XmlNode* node, int /*major*/, int /*minor*/) {
  if (node == nullptr) throw FormatterException(ErrorId::kMissingObject);
  m_name = node->GetPropertyText(L"Name");
}

namespace {

std::map<std::wstring, FieldFormatterCreator>& FormatterTypes() {
  // Never destroyed, so that components unloading at exit still find it.
  static auto* const types = new std::map<std::wstring, FieldFormatterCreator>{
      {TextFormatter::kType, []() -> FieldFormatter* { return new TextFormatter(); }},
      {AmountFormatter::kType, []() -> FieldFormatter* { return new AmountFormatter(); }},
      {DateFormatter::kType, []() -> FieldFormatter* { return new DateFormatter(); }}};
  return *types;
}

}  // namespace

// A null creator removes the type, built-in ones included; a creator for a known type replaces the
// earlier one.
void RegisterFieldFormatterType(const std::wstring& type, FieldFormatterCreator create) {
  if (create == nullptr) {
    FormatterTypes().erase(type);
  } else {
    FormatterTypes()[type] = create;
  }
}

// Gives null for an unregistered type. The built-in creators return a fresh object, which then
// belongs to the caller.
FieldFormatter* CreateFieldFormatter(const std::wstring& type) {
  const auto found = FormatterTypes().find(type);
  return found == FormatterTypes().end() ? nullptr : found->second();
}

// TextFormatter ---------------------------------------------------------------

const std::wstring TextFormatter::kType = L"TextFormatter";

TextFormatter::~TextFormatter() = default;

// Each step works on the output of the one before. With "-" removed, trimming and lower case on, "
// AB - 12 " becomes " AB  12 ", then "AB 12", then "ab 12", and the length rule sees 5 characters.
// The result is written only on success, the message only on failure.
bool TextFormatter::FormatFieldText(const std::wstring& text, std::wstring& result, std::wstring& message) {
  std::wstring out;
  for (wchar_t c : text) {
    if (m_removeChars.find(c) == std::wstring::npos) out += c;
  }
  if (m_trimSpaces) {
    std::wstring trimmed;
    bool pendingSpace = false;
    for (wchar_t c : out) {
      if (std::iswspace(static_cast<wint_t>(c))) {
        // Stays false until a character has been kept, so leading spaces vanish. A run in the
        // middle becomes one space, and a trailing run is never written because no character
        // follows it.
        pendingSpace = !trimmed.empty();
        continue;
      }
      if (pendingSpace) trimmed += L' ';
      pendingSpace = false;
      trimmed += c;
    }
    out.swap(trimmed);
  }
  if (m_lowerCase) {
    for (wchar_t& c : out) c = TarnFoldCase(c);
  }
  // A maximum of zero or less means no upper limit. An empty text passes when the minimum is zero.
  bool accepted = static_cast<int64_t>(out.size()) >= m_minLength &&
                  (m_maxLength <= 0 || static_cast<int64_t>(out.size()) <= m_maxLength);
  // An empty set allows everything. The check runs after lower-casing, so with that option on the
  // set must hold the folded letters, and a space if inner spaces are to pass.
  if (accepted && !m_allowedChars.empty()) {
    accepted = out.find_first_not_of(m_allowedChars) == std::wstring::npos;
  }
  if (!accepted) {
    // Quotes the text as it came in, not the cleaned form that was tested.
    message = L"The text \"" + text + L"\" cannot be formatted by " + GetName() + L".";
    return false;
  }
  result = out;
  return true;
}

bool TextFormatter::FormatFieldText(const std::wstring& text, std::wstring& result) {
  std::wstring message;
  return FormatFieldText(text, result, message);
}

XmlNode* TextFormatter::SaveXML(const std::wstring& name) {
  XmlNode* node = FieldFormatter::SaveXML(name);
  node->AddProperty(L"RemoveChars", m_removeChars);
  node->AddProperty(L"AllowedChars", m_allowedChars);
  node->AddPropertyBool(L"LowerCase", m_lowerCase);
  node->AddPropertyBool(L"TrimSpaces", m_trimSpaces);
  node->AddPropertyLong(L"MinLength", m_minLength);
  node->AddPropertyLong(L"MaxLength", m_maxLength);
  return node;
}

void TextFormatter::LoadXML(XmlNode* node, int major, int minor) {
  FieldFormatter::LoadXML(node, major, minor);
  m_removeChars = node->GetPropertyText(L"RemoveChars");
  m_allowedChars = node->GetPropertyText(L"AllowedChars");
  // The fallbacks of a missing property switch its rule off: no folding, no trimming and no length
  // limits.
  m_lowerCase = node->GetPropertyBool(L"LowerCase", false);
  m_trimSpaces = node->GetPropertyBool(L"TrimSpaces", false);
  m_minLength = node->GetPropertyLong(L"MinLength", 0);
  m_maxLength = node->GetPropertyLong(L"MaxLength", 0);
}

}  // namespace Tarn
