// Splits the bytes (UTF-8, at most kMaxInput) as a record line with every
// combination of the filter's switches, and filters and substitutes them.
// The first byte chooses the delimiter set.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarn/FuzzyDatabase.h"
#include "tarn/RecordFilter.h"
#include "tarn/platform/Text.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;
const wchar_t* const kDelimiters[] = {L";", L" ", L",;\t", L""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInput) return 0;
  const std::wstring line =
      tarn::platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  Tarn::RecordFilter* filter = Tarn::RecordFilter::Create();
  Tarn::RecordFilter* words = Tarn::RecordFilter::Create();
  filter->SetDelimiterChars(kDelimiters[data[0] % 4]);
  filter->SetRemoveChars(L".:");
  filter->AddSubstitutionPair(L"\u00e4", L"ae");
  filter->AddSubstitutionPair(L"e", L"ee");
  words->SetDelimiterChars(L" ");
  for (int flags = 0; flags < 8; ++flags) {
    filter->SetConvertToLowerCase(flags & 1);
    filter->SetKeepEmptyFields(flags & 2);
    filter->SetHandleQuotes(flags & 4);
    std::vector<std::wstring> parts;
    if (filter->SplitLine(line, parts) != parts.size()) std::abort();
    std::vector<std::vector<std::wstring>> columns;
    Tarn::FuzzyDatabase::SplitRecordLineRivo2(line, filter, words, columns, {}, 0, 0);
    filter->SubstituteString(filter->FilterString(line));
  }
  words->Release();
  filter->Release();
  return 0;
}
