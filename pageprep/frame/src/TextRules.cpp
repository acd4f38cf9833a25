// Text rules of the loaders; see TextRules.h.
#include "pageprep/TextRules.h"

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace {

// Only A to Z are folded, without asking the locale, so bytes above 127 compare as they stand
// whatever locale the host program has set.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The C locale object, made once; formatting and number reading switch the
// calling thread to it for the length of one call.
locale_t c_locale() {
  // A function-local static is initialised once even when threads race to it, and it is never
  // freed, so scopes on different threads can share it.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// uselocale swaps the locale of the calling thread and hands back the previous one, which the
// destructor restores on every way out. Copying is deleted because a second destructor would
// restore it again at the wrong moment.
class CLocaleScope {
 public:
  CLocaleScope() : previous_(uselocale(c_locale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

int32_t is_blank_text(const char* text, int32_t limit) {
  if (text == nullptr) return 1;
  for (int32_t i = 0; i < limit && text[i] != '\0'; ++i) {
    // Without the cast a byte above 127 could be negative. Such bytes count as blank, like spaces
    // and control characters.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 33 && c <= 126) return 0;
  }
  return 1;
}

int32_t texts_differ_nocase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : 1;
  for (;; ++a, ++b) {
    if (ascii_lower(*a) != ascii_lower(*b)) return 1;
    if (*a == '\0') return 0;
  }
}

int32_t prefix_differs_nocase(const char* a, const char* b, int32_t n) {
  if (a == nullptr || b == nullptr) return 1;
  for (int32_t i = 0; i < n; ++i) {
    // A text that ends before n characters counts as different even when both end together: "ab"
    // against "ab" with n = 3 gives 1.
    if (a[i] == '\0' || b[i] == '\0' || ascii_lower(a[i]) != ascii_lower(b[i])) return 1;
  }
  return 0;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != ascii_lower(prefix[i])) return false;
  }
  return true;
}

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         starts_with_nocase(text.substr(text.size() - suffix.size()), suffix);
}

int32_t parse_decimal_int(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The limit is 2147483648, the magnitude of the lowest int32_t. Clamping after each digit keeps
  // the product far inside int64_t however many digits follow, so "3000000000" gives 2147483647
  // and "-3000000000" gives -2147483648.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), kLimit);
  }
  if (negative) return static_cast<int32_t>(-magnitude);
  return static_cast<int32_t>(std::min<int64_t>(magnitude, kLimit - 1));
}

double parse_decimal_double(std::string_view text) {
  // strtod needs a terminated text, which a view does not promise. When there is no zero byte,
  // find returns npos and min falls back to the full size.
  const std::string copy(text.substr(0, std::min(text.find('\0'), text.size())));
  CLocaleScope scope;
  return std::strtod(copy.c_str(), nullptr);
}

std::string format_c(const char* format, ...) {
  CLocaleScope scope;
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    // vsnprintf also writes a terminator, so the text is one character longer while it is filled
    // and is cut back afterwards.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}
