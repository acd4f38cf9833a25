// AmountFormatter: the project formatter of type "AmountFormatter", which
// reads an amount text into an AmountField and prints amounts in one form.
//
// Reading (FormatTextToAmount): white space is dropped; a leading or
// trailing "-" marks the amount negative (the field's negative flag, the
// value stays its magnitude). What remains must be digits with at most one
// decimal separator (",5" reads as 0.5) and group separators between
// digits. AmountFormat
// decides which character is which:
//   AFT_Auto           the last "." or "," followed by one or two digits
//                      (three with Allow3DecimalPlaces) is the decimal
//                      separator, every other "." and "," groups digits;
//   AFT_CommaDecimal   "1.234,56": "," decimal, "." groups;
//   AFT_PointDecimal   "1,234.56": "." decimal, "," groups.
// RequireDecimalPoint refuses a text without a decimal separator;
// AllowNegativeAmounts clear refuses a negative one; AllowEmptyField lets an
// empty text read as 0. At most 15 digits are read. A refused text leaves
// the field's value 0 and answers false. Numbers are read and printed in
// the C locale.
//
// Printing (FormatAmount) gives the value with NumberDecimalPlaces decimals,
// the decimal separator of the format ("." for AFT_Auto), no grouping, and a
// leading "-" for a negative value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/FieldFormatter.h"
#include "tarn/platform/Export.h"

namespace Tarn {

enum eAmountFormatType : int32_t {
  AFT_Auto = 0,
  AFT_CommaDecimal = 1,
  AFT_PointDecimal = 2,
};

// The result of reading one amount text.
class TARN_EXPORT AmountField {
 public:
  AmountField() = default;
  AmountField(const AmountField&) = default;
  AmountField& operator=(const AmountField&) = default;

  const std::wstring& GetText() const { return m_text; }
  void SetText(const std::wstring& text) { m_text = text; }
  double GetRawValue() const { return m_value; }
  void SetRawValue(double value) { m_value = value; }
  // The signed value: the negated magnitude when the amount is marked
  // negative and the stored value is above 0, else the stored value.
  double GetValue() const { return (m_isNegative && m_value > 0) ? -m_value : m_value; }
  bool GetIsValid() const { return m_isValid; }
  void SetIsValid(bool v) { m_isValid = v; }
  bool GetHasDecimalPoint() const { return m_hasDecimalPoint; }
  void SetHasDecimalPoint(bool v) { m_hasDecimalPoint = v; }
  bool GetIsEmpty() const { return m_isEmpty; }
  void SetIsEmpty(bool v) { m_isEmpty = v; }
  bool GetHasGroups() const { return m_hasGroups; }
  void SetHasGroups(bool v) { m_hasGroups = v; }
  bool GetIsNegative() const { return m_isNegative; }
  void SetIsNegative(bool v) { m_isNegative = v; }
  bool GetHas3DecimalPlaces() const { return m_has3Decimals; }
  void SetHas3DecimalPlaces(bool v) { m_has3Decimals = v; }

 private:
  std::wstring m_text;
  double m_value = 0.0;
  int32_t m_decimalPlaces = 0;
  int32_t m_digits = 0;
  bool m_isValid = false;
  bool m_hasDecimalPoint = false;
  bool m_isEmpty = false;
  bool m_hasGroups = false;
  bool m_isNegative = false;
  bool m_has3Decimals = false;
};

class TARN_EXPORT AmountFormatter : public FieldFormatter {
 public:
  static const std::wstring kType;
  static constexpr int32_t kMaxDecimalPlaces = 4;
  static constexpr int32_t kMaxDigits = 15;

  AmountFormatter() = default;
  AmountFormatter(const AmountFormatter&) = default;
  AmountFormatter& operator=(const AmountFormatter&) = default;
  ~AmountFormatter() override;

  bool FormatFieldText(const std::wstring& text, std::wstring& result, std::wstring& message) override;
  bool FormatFieldText(const std::wstring& text, std::wstring& result) override;
  XmlNode* SaveXML(const std::wstring& name) override;
  void LoadXML(XmlNode* node, int major, int minor) override;
  const std::wstring& GetType() override { return kType; }
  std::wstring GetTypeDisplayName() override { return L"Amount Formatter"; }

  bool FormatTextToAmount(const std::wstring& text, AmountField* field) const;
  double FormatAmount(double value, std::wstring& text) const;

  eAmountFormatType GetAmountFormat() const { return m_amountFormat; }
  void SetAmountFormat(eAmountFormatType format) { m_amountFormat = format; }
  int32_t GetNumberDecimalPlaces() const { return m_numberDecimalPlaces; }
  void SetNumberDecimalPlaces(int32_t n) { m_numberDecimalPlaces = n < 0 ? 0 : (n > kMaxDecimalPlaces ? kMaxDecimalPlaces : n); }
  bool GetRequireDecimalPoint() const { return m_requireDecimalPoint; }
  void SetRequireDecimalPoint(bool v) { m_requireDecimalPoint = v; }
  bool GetAllow3DecimalPlaces() const { return m_allow3DecimalPlaces; }
  void SetAllow3DecimalPlaces(bool v) { m_allow3DecimalPlaces = v; }
  bool GetAllowNegativeAmounts() const { return m_allowNegativeAmounts; }
  void SetAllowNegativeAmounts(bool v) { m_allowNegativeAmounts = v; }
  bool GetAllowEmptyField() const { return m_allowEmptyField; }
  void SetAllowEmptyField(bool v) { m_allowEmptyField = v; }

 private:
  eAmountFormatType m_amountFormat = AFT_Auto;
  int32_t m_numberDecimalPlaces = 2;
  std::vector<std::wstring> m_reserved;
  bool m_requireDecimalPoint = false;
  bool m_allow3DecimalPlaces = false;
  bool m_allowNegativeAmounts = true;
  bool m_allowEmptyField = false;
};

}  // namespace Tarn
