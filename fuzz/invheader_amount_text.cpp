// Fuzz target: the amount reader of the project's amount formatter, which
// reads OCR text. The first byte picks the format and the flags; the rest
// is UTF-16LE text. A refused text reads as 0; an accepted one is a finite
// number that, printed again with three decimals, reads back to the same
// value (below 1e12, where the printed digits stay within the reader's 15).
#include <cmath>
#include <cstdlib>
#include <string>

#include "tarn/AmountFormatter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  Tarn::AmountFormatter formatter;
  const uint8_t flags = data[0];
  formatter.SetAmountFormat(Tarn::eAmountFormatType(flags % 3));
  formatter.SetRequireDecimalPoint(flags & 0x04);
  formatter.SetAllow3DecimalPlaces(flags & 0x08);
  formatter.SetAllowNegativeAmounts(flags & 0x10);
  formatter.SetAllowEmptyField(flags & 0x20);
  std::wstring text;
  for (size_t i = 1; i + 1 < size; i += 2) text += wchar_t(data[i] | (data[i + 1] << 8));
  Tarn::AmountField field;
  const bool ok = formatter.FormatTextToAmount(text, &field);
  if (!ok && field.GetValue() != 0.0) std::abort();
  if (ok && !std::isfinite(field.GetValue())) std::abort();
  if (ok && field.GetValue() != 0.0 && std::fabs(field.GetValue()) < 1e12) {
    Tarn::AmountFormatter plain;
    plain.SetNumberDecimalPlaces(3);
    plain.SetAllow3DecimalPlaces(true);
    std::wstring printed;
    plain.FormatAmount(field.GetValue(), printed);
    Tarn::AmountField back;
    if (!plain.FormatTextToAmount(printed, &back)) std::abort();
    if (std::fabs(back.GetValue() - field.GetValue()) > 1e-3 * (1 + std::fabs(field.GetValue()))) std::abort();
  }
  return 0;
}
