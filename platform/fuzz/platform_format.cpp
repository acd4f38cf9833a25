// Fuzzes the Windows-convention formatter's reading of a format string,
// wide and narrow. The format comes from the input; the arguments are a
// fixed list of pointers to one terminated text, enough for every
// directive an accepted format can hold, so whatever a directive reads
// (an integer, a character, a text, a pointer) is one of them. Formats
// with "*" are skipped: a width taken from a pointer is merely slow.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tarn/platform/Format.h"
#include "tarn/platform/Text.h"

namespace {

constexpr size_t kMaxInput = 512;
// At most this many "%" in a format: each directive reads at most one
// argument (a long double two), and 40 arguments cover that.
constexpr size_t kMaxDirectives = 16;

void Check(bool condition) {
  if (!condition) std::abort();
}

const wchar_t kText[] = L"text";

#define TARN_FUZZ_ARGS_8 kText, kText, kText, kText, kText, kText, kText, kText
#define TARN_FUZZ_ARGS_40 TARN_FUZZ_ARGS_8, TARN_FUZZ_ARGS_8, TARN_FUZZ_ARGS_8, TARN_FUZZ_ARGS_8, TARN_FUZZ_ARGS_8

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn::platform;
  if (size > kMaxInput) return 0;
  const std::string narrow(reinterpret_cast<const char*>(data), size);
  if (narrow.find('*') != std::string::npos) return 0;
  size_t percents = 0;
  for (char c : narrow) percents += c == '%';
  if (percents > kMaxDirectives) return 0;

  const std::string narrow_format = narrow.substr(0, narrow.find('\0'));
  const std::wstring wide_format = FromAnsi(narrow_format);

  const std::wstring wide = FormatW(wide_format.c_str(), TARN_FUZZ_ARGS_40);
  const std::string text = FormatA(narrow_format.c_str(), TARN_FUZZ_ARGS_40);
  // Text without directives comes back as it is.
  if (percents == 0) {
    Check(wide == wide_format);
    Check(text == narrow_format);
  }
  wchar_t bounded[16];
  const int n = FormatIntoW(bounded, 16, wide_format.c_str(), TARN_FUZZ_ARGS_40);
  Check(n == -1 || static_cast<size_t>(n) < 16);
  return 0;
}
