// The coefficient text of the automatic contrast: nine weights of the
// deciles of the local-difference histogram and a constant, written as
// blank-separated decimal numbers with the constant last.
//
// Numbers are read with std::from_chars, so the reading does not depend on
// the process locale and nothing but plain decimal notation (digits, one
// point, a leading sign) is taken from a run.
#include <charconv>
#include <cstring>
#include <string_view>

#include "pageprep/BitonalSettings.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// The decimal number at the start of the text (0.0 when none is there).
double decimal_prefix(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  (void)end;
  return error == std::errc() ? value : 0.0;
}

// The run of number characters that starts at `from`.
std::string_view run_at(std::string_view text, size_t from) {
  size_t end = from;
  while (end < text.size() && is_number_char(text[end])) ++end;
  return text.substr(from, end - from);
}

}  // namespace

void parse_contrast_coefficients(const char* text, double coefficients[kContrastCoefficientCount]) {
  if (text == nullptr) return;
  std::string_view rest(text, strnlen(text, kCoefficientTextSize));
  // The constant: the last word, when a blank stands before it.
  size_t end = rest.size();
  while (end > 0 && is_blank(rest[end - 1])) --end;
  size_t word = end;
  while (word > 0 && !is_blank(rest[word - 1])) --word;
  if (word > 0) {
    coefficients[kContrastCoefficientCount - 1] = decimal_prefix(rest.substr(word, end - word));
    rest = rest.substr(0, word - 1);
  }
  // The weights: each maximal run of digits, '.' and '-'. The first is
  // read from the start of the text, so text before it makes it 0.
  size_t at = 0;
  while (at < rest.size() && !is_number_char(rest[at])) ++at;
  size_t leading = 0;
  while (leading < rest.size() && is_blank(rest[leading])) ++leading;
  for (int32_t k = 0; k < kContrastCoefficientCount - 1 && at < rest.size(); ++k) {
    const std::string_view run = run_at(rest, at);
    coefficients[k] = decimal_prefix(k == 0 ? rest.substr(leading) : run);
    at += run.size();
    while (at < rest.size() && !is_number_char(rest[at])) ++at;
  }
}
