// The base library's text helpers. Case folding uses the C library's wide
// lower-case mapping under a UTF-8 locale object of its own, so it neither
// depends on nor changes the process locale.
#include "tarn/StringUtils.h"

#include <locale.h>
#include <wctype.h>

namespace Tarn {
namespace {

locale_t FoldingLocale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return made;
  }();
  return locale;
}

}  // namespace

wchar_t TarnFoldCase(wchar_t character) {
  if (character >= L'A' && character <= L'Z') return static_cast<wchar_t>(character - L'A' + L'a');
  if (character < 0x80) return character;
  const locale_t locale = FoldingLocale();
  if (locale == static_cast<locale_t>(0)) return character;
  return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(character), locale));
}

bool Split(const std::wstring& text, const std::wstring& separator, std::wstring& first, std::wstring& second) {
  const size_t at = separator.empty() ? std::wstring::npos : text.find(separator);
  if (at == std::wstring::npos) {
    first = text;
    second.clear();
    return false;
  }
  // Copies first: text may be one of the outputs.
  std::wstring before = text.substr(0, at);
  std::wstring after = text.substr(at + separator.size());
  first = std::move(before);
  second = std::move(after);
  return true;
}

void SplitLocatorName(const std::wstring& name, std::wstring& locator, std::wstring& subField) {
  Split(name, L".", locator, subField);
}

std::wstring Replace(const std::wstring& text, const std::wstring& what, const std::wstring& with) {
  if (what.empty()) return text;
  std::wstring result;
  size_t from = 0;
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, from)) {
    result.append(text, from, at - from);
    result += with;
    from = at + what.size();
  }
  result.append(text, from, std::wstring::npos);
  return result;
}

int TarnStrICmp(const std::wstring& a, const std::wstring& b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const wchar_t x = TarnFoldCase(a[i]);
    const wchar_t y = TarnFoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace Tarn
