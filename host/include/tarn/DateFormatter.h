// DateFormatter: the host's stand-in date formatter, type "DateFormatter".
// FormatFieldText reads a date in one of the common printed forms and
// writes it as "dd.mm.yyyy":
//   d.m.y, d/m/y, d-m-y        day first (month first with MonthFirst set)
//   yyyy-mm-dd, yyyy.mm.dd     year first when the first number has 4 digits
//   "12 March 2024", "12. März 2024", "March 12, 2024"   English and German
//                              month names, full or cut to 3 letters
// A two-digit year yy means 20yy when yy < 70, else 19yy. The date must
// exist (leap years included). Anything else answers false and leaves the
// result empty; FormatField then keeps the field's text (see FieldFormatter).
// The one setting, MonthFirst, is kept as an attribute of the XML element.
#pragma once

#include <string>

#include "tarn/FieldFormatter.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT DateFormatter : public FieldFormatter {
 public:
  static const std::wstring kType;
  DateFormatter() = default;
  DateFormatter(const DateFormatter&) = default;
  DateFormatter& operator=(const DateFormatter&) = default;
  ~DateFormatter() override;

  bool FormatFieldText(const std::wstring& text, std::wstring& result, std::wstring& message) override;
  bool FormatFieldText(const std::wstring& text, std::wstring& result) override;
  XmlNode* SaveXML(const std::wstring& name) override;
  void LoadXML(XmlNode* node, int major, int minor) override;
  const std::wstring& GetType() override { return kType; }
  std::wstring GetTypeDisplayName() override { return L"Date Formatter"; }

  bool GetMonthFirst() const { return m_monthFirst; }
  void SetMonthFirst(bool v) { m_monthFirst = v; }

 private:
  bool m_monthFirst = false;
};

}  // namespace Tarn
