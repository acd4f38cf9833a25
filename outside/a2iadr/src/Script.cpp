/*
 * Turns script text into pages of words and scripted failures, and escapes text for the record.
 * ParseScript cuts the text into lines and takes fields off the front of each with NextField,
 * hands them to the strict number readers and leaves what remains to Rest. The first bad line
 * stops the parse with its number in the reason. The pieces are views into the caller's text until
 * they are stored as strings.
 */
#include "tarn/a2iadr_standin/StandIn.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace tarn::a2iadr_standin {
namespace {

// Takes the next field off the front of line: " 7 a" answers "7" and leaves " a". An empty answer
// means that nothing but blanks was left.
std::string_view NextField(std::string_view& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  size_t end = line.find_first_of(" \t", start);
  if (end == std::string_view::npos) end = line.size();
  std::string_view field = line.substr(start, end - start);
  line.remove_prefix(end);
  return field;
}

// Drops leading blanks only; blanks inside and at the end belong to the text.
std::string_view Rest(std::string_view line) {
  size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view{} : line.substr(start);
}

// Numbers in the C locale, whatever the process's locale is.
bool ParseFloat(std::string_view field, float& value) {
  if (field.empty() || field.size() > 64) return false;
  static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  std::string text(field);
  char* end = nullptr;
  // strtof_l sets errno on a range error but does not clear it on success, so an old value would
  // fail a good number.
  errno = 0;
  value = strtof_l(text.c_str(), &end, c_locale);
  // The whole field must be used, so "1.5x" is refused.
  return end == text.c_str() + text.size() && errno == 0;
}

bool ParseUnsigned(std::string_view field, uint32_t& value) {
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum, so the range check
  // can wait until after the loop.
  if (field.empty() || field.size() > 10) return false;
  uint64_t v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// On false, script may still hold the statements before the bad line.
bool ParseScript(std::string_view text, Script& script, std::string& reason) {
  script = Script{};
  if (text.size() > kMaxScriptBytes) {
    reason = "script larger than 1 MiB";
    return false;
  }
  size_t number = 0;
  while (!text.empty()) {
    // Counts blank and comment lines too, so the number matches a text editor's.
    ++number;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = line;
    std::string_view keyword = NextField(rest);
    if (keyword.empty() || keyword.front() == '#') continue;
    const std::string where = "line " + std::to_string(number);
    if (keyword == "page") {
      script.pages.emplace_back();
    } else if (keyword == "word") {
      if (script.pages.empty()) {
        reason = where + ": word before page";
        return false;
      }
      ScriptWord word;
      // The || operators run left to right, which fixes the field order. "word 90 1 20 3 15 total
      // due" gives score 90, left 1, right 20, top 3, bottom 15 and the text "total due".
      if (!ParseUnsigned(NextField(rest), word.score) || !ParseFloat(NextField(rest), word.left) ||
          !ParseFloat(NextField(rest), word.right) || !ParseFloat(NextField(rest), word.top) ||
          !ParseFloat(NextField(rest), word.bottom)) {
        reason = where + ": word needs a score and four coordinates";
        return false;
      }
      word.text = std::string(Rest(rest));
      if (script.pages.back().size() >= kMaxWordsPerPage) {
        reason = where + ": too many words on a page";
        return false;
      }
      script.pages.back().push_back(std::move(word));
    } else if (keyword == "fail") {
      ScriptFailure failure;
      failure.entry = std::string(NextField(rest));
      failure.text = std::string(Rest(rest));
      if (failure.entry.empty()) {
        reason = where + ": fail needs an entry point";
        return false;
      }
      script.failures.push_back(std::move(failure));
    } else {
      reason = where + ": unknown statement";
      return false;
    }
  }
  return true;
}

std::string EscapeRecordText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 64);
  // Read as unsigned char, so bytes from 0x80 up compare as large values and are escaped: 0xE9
  // becomes \xE9.
  for (unsigned char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace tarn::a2iadr_standin
