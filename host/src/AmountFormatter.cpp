// The host's amount formatter and its amount reader (see AmountFormatter.h).
#include "tarn/AmountFormatter.h"

#include <charconv>
#include <cwctype>
#include <string>

#include "tarn/XmlNode.h"
#include "tarn/platform/Format.h"

namespace Tarn {

// Turns typed amount text into a number with its flags, and writes numbers back as text with a
// fixed count of decimals. FormatTextToAmount strips whitespace and the sign, finds the decimal
// separator, checks what is left and parses a C-locale copy of it. FormatFieldText chains that
// with FormatAmount, so that differently typed amounts come out in one style. SaveXML and LoadXML
// carry the settings that steer both directions.
const std::wstring AmountFormatter::kType = L"AmountFormatter";

AmountFormatter::~AmountFormatter() = default;

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The position of the decimal separator in `body` (digits, "." and ","
// only), or npos when it has none.
size_t DecimalSeparator(const std::wstring& body, eAmountFormatType format, bool allow3) {
  // With a fixed format the other mark can only separate groups: under AFT_CommaDecimal "1.234"
  // has no decimal part and reads as 1234.
  if (format == AFT_CommaDecimal) return body.find(L',');
  if (format == AFT_PointDecimal) return body.find(L'.');
  size_t last = body.find_last_of(L".,");
  if (last == std::wstring::npos) return last;
  // Without a fixed format the digits after the last mark decide: "1.234,56" has two, so the comma
  // is decimal; "1,234" has three and is a grouped 1234 unless allow3 is set.
  size_t decimals = body.size() - last - 1;
  if (decimals >= 1 && (decimals <= 2 || (allow3 && decimals == 3))) return last;
  return std::wstring::npos;
}

}  // namespace

bool AmountFormatter::FormatTextToAmount(const std::wstring& text, AmountField* field) const {
  if (field == nullptr) return false;
  *field = AmountField();
  // Set before any check, so a rejected field still carries what was typed.
  field->SetText(text);
  std::wstring body;
  // Whitespace inside the number goes too: "1 234,50" continues as "1234,50".
  for (wchar_t c : text)
    if (!std::iswspace(static_cast<wint_t>(c))) body += c;
  bool negative = false;
  // One minus is taken, in front or at the end; a second one stays in the body and fails the
  // character check below.
  if (!body.empty() && body.front() == L'-') {
    negative = true;
    body.erase(0, 1);
  } else if (!body.empty() && body.back() == L'-') {
    negative = true;
    body.pop_back();
  }
  if (body.empty()) {
    // A lone minus also ends here and is not valid, even where empty fields are allowed.
    field->SetIsEmpty(true);
    field->SetIsValid(m_allowEmptyField && !negative);
    return field->GetIsValid();
  }
  for (wchar_t c : body)
    if (!IsDigit(c) && c != L'.' && c != L',') return false;
  if (negative && !m_allowNegativeAmounts) return false;
  size_t decimal = DecimalSeparator(body, m_amountFormat, m_allow3DecimalPlaces);
  if (decimal != std::wstring::npos) {
    // Needed for the fixed formats, where the separator was chosen without looking at how many
    // digits follow it.
    size_t decimals = body.size() - decimal - 1;
    if (decimals == 0 || decimals > 3 || (decimals == 3 && !m_allow3DecimalPlaces)) return false;
    if (body.find_first_of(L".,", decimal + 1) != std::wstring::npos) return false;
  } else if (m_requireDecimalPoint) {
    return false;
  }
  // Digits in C-locale form; group separators must stand between digits.
  std::string number;
  int digits = 0;
  bool groups = false;
  for (size_t i = 0; i < body.size(); ++i) {
    wchar_t c = body[i];
    if (IsDigit(c)) {
      // The narrowing loses nothing, as IsDigit admits only the ten ASCII digits.
      number += static_cast<char>(c);
      ++digits;
    } else if (i == decimal) {
      // ",50" becomes "0.50".
      if (number.empty()) number += '0';
      number += '.';
    } else {
      if (i == 0 || i + 1 >= body.size() || !IsDigit(body[i - 1]) || !IsDigit(body[i + 1])) return false;
      if (decimal != std::wstring::npos && i > decimal) return false;
      groups = true;
    }
  }
  if (digits == 0 || digits > kMaxDigits) return false;
  double value = 0.0;
  // from_chars ignores the locale and expects a point, hence the rebuilt string; it must also
  // consume all of it.
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return false;
  // The sign was cut off earlier, so "12.50-" stores 12.5 here and the minus only in the flag.
  field->SetRawValue(value);
  field->SetIsNegative(negative);
  field->SetHasDecimalPoint(decimal != std::wstring::npos);
  field->SetHasGroups(groups);
  field->SetHas3DecimalPlaces(decimal != std::wstring::npos && body.size() - decimal - 1 == 3);
  field->SetIsValid(true);
  return true;
}

double AmountFormatter::FormatAmount(double value, std::wstring& text) const {
  text = tarn::platform::FormatW(L"%.*f", static_cast<int>(m_numberDecimalPlaces), value);
  if (m_amountFormat == AFT_CommaDecimal)
    for (wchar_t& c : text)
      if (c == L'.') c = L',';
  return value;
}

// On failure only the message is set and the result keeps its old content; on success it is the
// other way round.
bool AmountFormatter::FormatFieldText(const std::wstring& text, std::wstring& result, std::wstring& message) {
  AmountField field;
  if (!FormatTextToAmount(text, &field)) {
    message = L"The text \"" + text + L"\" is not an amount.";
    return false;
  }
  FormatAmount(field.GetValue(), result);
  return true;
}

bool AmountFormatter::FormatFieldText(const std::wstring& text, std::wstring& result) {
  std::wstring message;
  return FormatFieldText(text, result, message);
}

XmlNode* AmountFormatter::SaveXML(const std::wstring& name) {
  XmlNode* node = FieldFormatter::SaveXML(name);
  node->AddPropertyLong(L"AmountFormat", m_amountFormat);
  node->AddPropertyLong(L"NumberDecimalPlaces", m_numberDecimalPlaces);
  node->AddPropertyBool(L"RequireDecimalPoint", m_requireDecimalPoint);
  node->AddPropertyBool(L"Allow3DecimalPlaces", m_allow3DecimalPlaces);
  node->AddPropertyBool(L"AllowNegativeAmounts", m_allowNegativeAmounts);
  node->AddPropertyBool(L"AllowEmptyField", m_allowEmptyField);
  return node;
}

void AmountFormatter::LoadXML(XmlNode* node, int major, int minor) {
  FieldFormatter::LoadXML(node, major, minor);
  int32_t format = node->GetPropertyLong(L"AmountFormat", AFT_Auto);
  // A stored number that names neither fixed format falls back to AFT_Auto instead of being cast
  // blindly.
  m_amountFormat = (format == AFT_CommaDecimal || format == AFT_PointDecimal) ? eAmountFormatType(format) : AFT_Auto;
  SetNumberDecimalPlaces(node->GetPropertyLong(L"NumberDecimalPlaces", 2));
  m_requireDecimalPoint = node->GetPropertyBool(L"RequireDecimalPoint", false);
  m_allow3DecimalPlaces = node->GetPropertyBool(L"Allow3DecimalPlaces", false);
  m_allowNegativeAmounts = node->GetPropertyBool(L"AllowNegativeAmounts", true);
  m_allowEmptyField = node->GetPropertyBool(L"AllowEmptyField", false);
}

}  // namespace Tarn
