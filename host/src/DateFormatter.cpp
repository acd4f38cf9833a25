// The host's stand-in date formatter (see DateFormatter.h).
#include "tarn/DateFormatter.h"

#include <cwctype>
#include <vector>

#include "tarn/XmlNode.h"
#include "tarn/platform/Format.h"

namespace Tarn {

// Turns free-form date text into the fixed form DD.MM.YYYY. Tokenize cuts the text into exactly
// three tokens, numbers or month names, FormatFieldText decides from their kinds and order which
// is day, month and year, and Valid checks the result against the calendar. The one setting,
// m_monthFirst, matters just for dates written entirely in numbers, and it is saved and loaded
// with the base class's properties.
const std::wstring DateFormatter::kType = L"DateFormatter";

DateFormatter::~DateFormatter() = default;

namespace {

// Letters of the month names: ASCII letters and the Latin-1 letters (the C
// locale's iswalpha knows only the former).
bool IsLetter(wchar_t c) { return std::iswalpha(static_cast<wint_t>(c)) || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7); }

// In Latin-1 the capitals 0xC0 to 0xDE lie 0x20 below their small letters, so 0xC4 becomes 0xE4
// and a capitalised "MÄRZ" matches the table. 0xD7 is the multiplication sign and has no small
// form.
wchar_t Lower(wchar_t c) { return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? wchar_t(c + 0x20) : wchar_t(std::towlower(static_cast<wint_t>(c))); }

struct Token {
  bool number = false;
  int value = 0;     // the number, or the month of a month name
  // Counted apart from the value because leading zeros are lost in it: "05" and "5" both give 5,
  // but FullYear accepts just the first as a year.
  size_t digits = 0;
};

// Expects lower-case input and returns 1 to 12, or 0 for an unknown name. English and German names
// share a row, so "okt" and "october" both give 10.
int MonthOfName(const std::wstring& lower) {
  static const wchar_t* const kNames[][2] = {
      {L"january", L"januar"},   {L"february", L"februar"}, {L"march", L"m\u00e4rz"},
      {L"april", L"april"},      {L"may", L"mai"},          {L"june", L"juni"},
      {L"july", L"juli"},        {L"august", L"august"},    {L"september", L"september"},
      {L"october", L"oktober"},  {L"november", L"november"}, {L"december", L"dezember"}};
  if (lower.size() < 3) return 0;
  for (int m = 0; m < 12; ++m)
    for (const wchar_t* name : kNames[m]) {
      std::wstring full(name);
      if (lower == full || (lower.size() == 3 && full.compare(0, 3, lower) == 0) ||
          (lower.size() == 4 && lower.back() == L'.' && full.compare(0, 3, lower, 0, 3) == 0))
        return m + 1;
    }
  return 0;
}

// Separators are skipped wherever they stand, and a change between digits and letters also ends a
// token, so "3March2024" gives the same three tokens as "3. March 2024".
bool Tokenize(const std::wstring& text, std::vector<Token>& tokens) {
  size_t i = 0;
  while (i < text.size()) {
    wchar_t c = text[i];
    if (c >= L'0' && c <= L'9') {
      Token t{true, 0, 0};
      while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        // The limit keeps the value below 10000, so the int can't overflow, and it rejects
        // undivided dates such as "20240131".
        if (++t.digits > 4) return false;
        t.value = t.value * 10 + (text[i] - L'0');
        ++i;
      }
      tokens.push_back(t);
    } else if (IsLetter(c)) {
      std::wstring word;
      while (i < text.size() && IsLetter(text[i])) word += Lower(text[i++]);
      int month = MonthOfName(word);
      if (month == 0) return false;
      tokens.push_back(Token{false, month, 0});
    } else if (c == L'.' || c == L'/' || c == L'-' || c == L',' || std::iswspace(static_cast<wint_t>(c))) {
      ++i;
    } else {
      return false;
    }
    // Stops at the fourth token instead of reading the rest of a long text.
    if (tokens.size() > 3) return false;
  }
  return tokens.size() == 3;
}

bool Valid(int day, int month, int year) {
  if (month < 1 || month > 12 || day < 1 || year < 1 || year > 9999) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The range check above must come first, because month - 1 indexes the table. 29 February passes
  // for 2000 and 2024 but not for 1900.
  return day <= kDays[month - 1] + ((month == 2 && leap) ? 1 : 0);
}

int FullYear(const Token& t) {
  if (t.digits == 4) return t.value;
  // Two-digit years pivot at 70: "69" becomes 2069 and "70" becomes 1970. One or three digits give
  // -1, which Valid refuses.
  if (t.digits == 2) return t.value < 70 ? 2000 + t.value : 1900 + t.value;
  return -1;
}

}  // namespace

bool DateFormatter::FormatFieldText(const std::wstring& text, std::wstring& result, std::wstring& message) {
  // Cleared before the text is read, so a failure leaves an empty result; text and result must
  // therefore be different strings.
  result.clear();
  std::vector<Token> tokens;
  // These start values fail Valid, so unreadable text and unsupported token orders need no error
  // path of their own.
  int day = 0, month = 0, year = -1;
  if (Tokenize(text, tokens)) {
    const Token &a = tokens[0], &b = tokens[1], &c = tokens[2];
    if (a.number && b.number && c.number) {
      // Four digits in front mean year, month, day, whatever m_monthFirst says.
      if (a.digits == 4) {
        year = a.value, month = b.value, day = c.value;
      } else {
        year = FullYear(c);
        // "03/04/2024" becomes 03.04.2024 normally and 04.03.2024 with m_monthFirst set.
        day = m_monthFirst ? b.value : a.value;
        month = m_monthFirst ? a.value : b.value;
      }
    } else if (a.number && !b.number && c.number) {
      day = a.value, month = b.value, year = FullYear(c);
    } else if (!a.number && b.number && c.number) {
      // Covers "March 3, 2024"; the branch above covers "3 March 2024".
      month = a.value, day = b.value, year = FullYear(c);
    }
  }
  if (!Valid(day, month, year)) {
    message = L"The text \"" + text + L"\" is not a date.";
    return false;
  }
  result = tarn::platform::FormatW(L"%02d.%02d.%04d", day, month, year);
  return true;
}

bool DateFormatter::FormatFieldText(const std::wstring& text, std::wstring& result) {
  std::wstring message;
  return FormatFieldText(text, result, message);
}

XmlNode* DateFormatter::SaveXML(const std::wstring& name) {
  XmlNode* node = FieldFormatter::SaveXML(name);
  node->AddPropertyBool(L"MonthFirst", m_monthFirst);
  return node;
}

void DateFormatter::LoadXML(XmlNode* node, int major, int minor) {
  FieldFormatter::LoadXML(node, major, minor);
  m_monthFirst = node->GetPropertyBool(L"MonthFirst", false);
}

}  // namespace Tarn
