/*
 * Turns two texts into the records the engine works from: the test script and the document table.
 * Both parsers trim the text line by line and stop at the first line they cannot read, naming its
 * number. A script line goes to a Reader, which takes words off the front of a shrinking view and
 * stores into the Script; char lines attach to the field named last. On failure the half-filled
 * script is thrown away. For a table, sections and entries are collected first and the sorted
 * field list is derived from them.
 */
#include "Script.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace tarn::a2ia_standin {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Shortens rest as it goes, so the order of the calls decides which word is which. Callers chain
// the calls with &&, which runs left to right and stops at the first bad word.
std::string_view NextWord(std::string_view& rest) {
  rest = Trim(rest);
  size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// Accepts a word only if all of it is a number that fits T: "12x" leaves ptr short of the end, and
// a value out of range sets ec. std::from_chars takes no leading plus sign, hence the skip.
template <typename T>
bool ToNumber(std::string_view word, T& value) {
  if (word.empty()) return false;
  const char* first = word.data();
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, word.data() + word.size(), value);
  return ec == std::errc() && ptr == word.data() + word.size();
}

// strtof needs a terminated string, which a view into the script is not, hence the copy. Comparing
// value with itself fails only for NaN, which is refused that way.
bool ToFloat(std::string_view word, float& value) {
  if (word.empty() || word.size() > 32) return false;
  const std::string copy(word);
  char* end = nullptr;
  value = std::strtof(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && value == value;
}

bool ReadBox(std::string_view& rest, a2ia::_A2iARC_Box& box) {
  return ToFloat(NextWord(rest), box.left) && ToFloat(NextWord(rest), box.right) &&
         ToFloat(NextWord(rest), box.top) && ToFloat(NextWord(rest), box.bottom) &&
         ToNumber(NextWord(rest), box.unit) && ToNumber(NextWord(rest), box.pageIndex);
}

bool NoMore(std::string_view rest) { return Trim(rest).empty(); }

class Reader {
 public:
  explicit Reader(Script& script) : s_(script) {}

  bool Statement(std::string_view line) {
    std::string_view rest = line;
    const std::string_view keyword = NextWord(rest);
    if (keyword == "output") return ToNumber(NextWord(rest), s_.outputType) && NoMore(rest);
    if (keyword == "country") {
      int32_t n = 0;
      if (!ToNumber(NextWord(rest), n) || !NoMore(rest)) return false;
      s_.country = n;
      return true;
    }
    if (keyword == "field") return Field(rest);
    if (keyword == "novalue") {
      const std::string id(NextWord(rest));
      if (id.empty() || !NoMore(rest)) return false;
      // A field already given keeps its value and characters and only gets the mark. A later field
      // statement for the same id replaces the whole entry, mark included.
      last_ = &s_.fields[id];
      last_->noValue = true;
      return true;
    }
    if (keyword == "char") return Character(rest);
    if (keyword == "check") return Check(rest);
    if (keyword == "deposit") return Deposit(rest);
    if (keyword == "fail") {
      const std::string step(NextWord(rest));
      if (step.empty()) return false;
      const std::string text(Trim(rest));
      s_.failures[step] = text.empty() ? step + " refused" : text;
      return true;
    }
    return false;
  }

 private:
  // Builds the field apart and stores it once the whole statement has parsed. "field A 1 90 1250"
  // stores type 1, score 90 and the number 1250 under the id A.
  bool Field(std::string_view rest) {
    const std::string id(NextWord(rest));
    ScriptField field;
    if (id.empty() || !ToNumber(NextWord(rest), field.valueType) || !ToNumber(NextWord(rest), field.score))
      return false;
    switch (field.valueType) {
      case 1: case 3: case 4: case 8: {
        int64_t n = 0;
        if (!ToNumber(NextWord(rest), n) || !NoMore(rest)) return false;
        field.numbers.push_back(n);
        break;
      }
      case 6:
        for (int i = 0; i < 3; ++i) {
          int64_t n = 0;
          if (!ToNumber(NextWord(rest), n)) return false;
          field.numbers.push_back(n);
        }
        if (!NoMore(rest)) return false;
        break;
      case 7: {
        std::string_view list = Trim(rest);
        // Splits at each bar and keeps empty parts: "a||b" gives three texts with the second
        // empty, and an empty list gives one empty text.
        while (true) {
          const size_t bar = list.find('|');
          field.texts.emplace_back(list.substr(0, bar));
          if (bar == std::string_view::npos) break;
          list.remove_prefix(bar + 1);
        }
        break;
      }
      case 9:
        while (!NoMore(rest)) field.texts.emplace_back(NextWord(rest));
        break;
      default:
        field.texts.emplace_back(Trim(rest));
        break;
    }
    ScriptField& stored = s_.fields[id];
    stored = std::move(field);
    last_ = &stored;
    return true;
  }

  bool Character(std::string_view rest) {
    if (last_ == nullptr) return false;
    ScriptCharacter c;
    c.text = std::string(NextWord(rest));
    if (c.text.empty() || !ToNumber(NextWord(rest), c.score) || !ReadBox(rest, c.box) || !NoMore(rest))
      return false;
    last_->characters.push_back(std::move(c));
    return true;
  }

  // The text comes last because it takes the rest of the line, inner blanks included. It may be
  // empty and still counts as present.
  static bool Text(std::string_view rest, ScriptText& t) {
    if (!ToNumber(NextWord(rest), t.score) || !ReadBox(rest, t.box)) return false;
    t.text = std::string(Trim(rest));
    t.present = true;
    return true;
  }

  bool Check(std::string_view rest) {
    ScriptCheck& c = s_.check;
    const std::string_view part = NextWord(rest);
    if (part == "amount")
      return ToNumber(NextWord(rest), c.amount) && ToNumber(NextWord(rest), c.amountScore) &&
             ReadBox(rest, c.amountBox) && NoMore(rest);
    if (part == "currency") return ToNumber(NextWord(rest), c.currency) && ReadBox(rest, c.currencyBox) && NoMore(rest);
    if (part == "date")
      return ToNumber(NextWord(rest), c.day) && ToNumber(NextWord(rest), c.month) &&
             ToNumber(NextWord(rest), c.year) && ToNumber(NextWord(rest), c.dateScore) && ReadBox(rest, c.dateBox) &&
             NoMore(rest);
    if (part == "payee") return Text(rest, c.payee);
    if (part == "number") return Text(rest, c.number);
    if (part == "codeline") return Text(rest, c.codeline);
    if (part == "memo") return Text(rest, c.memo);
    if (part == "signature")
      return ToNumber(NextWord(rest), c.signature) && ToNumber(NextWord(rest), c.signatureScore) &&
             ReadBox(rest, c.signatureBox) && NoMore(rest);
    if (part == "line1") {
      int32_t k = 0;
      // The range is checked before k is used as an index into line1.
      if (!ToNumber(NextWord(rest), k) || k < 0 || k > 11) return false;
      ScriptText& t = c.line1[k];
      if (!ToNumber(NextWord(rest), t.score)) return false;
      t.text = std::string(Trim(rest));
      t.present = true;
      return true;
    }
    return false;
  }

  bool Deposit(std::string_view rest) {
    ScriptDeposit& d = s_.deposit;
    const std::string_view part = NextWord(rest);
    if (part == "amount")
      return ToNumber(NextWord(rest), d.amount) && ToNumber(NextWord(rest), d.amountScore) &&
             ReadBox(rest, d.amountBox) && NoMore(rest);
    if (part == "currency") return ToNumber(NextWord(rest), d.currency) && ReadBox(rest, d.currencyBox) && NoMore(rest);
    return false;
  }

  Script& s_;
  // The entry of the latest field or novalue statement; null until there is one, and a char line
  // is refused until then.
  ScriptField* last_ = nullptr;
};

// The number of a section name that ends in "fields[<n>]", or -1.
int32_t FieldIndex(std::string_view name) {
  // The shortest match, "fields[0]", has 9 characters. In "a.fields[12]", 12 characters long, open
  // is 2, so the digits start at 9 and are 12 - 2 - 8 = 2 long. Nine digits at most fit an
  // int32_t.
  if (name.size() < 9 || name.back() != ']') return -1;
  const size_t open = name.rfind("fields[");
  if (open == std::string_view::npos) return -1;
  const std::string_view digits = name.substr(open + 7, name.size() - open - 8);
  int32_t n = 0;
  if (digits.empty() || digits.size() > 9 || !ToNumber(digits, n) || digits.front() == '+') return -1;
  return n;
}

}  // namespace

Script ReadScript(std::string_view text) {
  Script script;
  Reader reader(script);
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and comment lines are skipped, so the number in the message is the
    // line's place in the file.
    ++number;
    // A '#' starts a comment only as the first character after blanks; further on it is part of
    // the statement.
    if (line.empty() || line.front() == '#') continue;
    if (!reader.Statement(line)) {
      Script refused;
      refused.usable = false;
      refused.problem = "The script cannot be read at line " + std::to_string(number) + ".";
      return refused;
    }
  }
  return script;
}

bool ParseDocumentTable(std::string_view text, DocumentTable& table, std::string& problem) {
  table = DocumentTable{};
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.empty()) continue;
    // A line that also holds " = " is an entry: "[a] = [b]" has the key "[a]" and the value "[b]".
    if (line.front() == '[' && line.back() == ']' && line.find(" = ") == std::string_view::npos) {
      table.sections.push_back({std::string(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    // The first " = " splits the line, so "a = b = c" has the value "b = c". Trim has already
    // taken the blank after the sign of an entry without a value, so that form is recognised by
    // its ending " =".
    size_t at = line.find(" = ");
    std::string_view key, value;
    if (at != std::string_view::npos) {
      key = line.substr(0, at);
      value = line.substr(at + 3);
    } else if (line.size() >= 2 && line.substr(line.size() - 2) == " =") {
      key = line.substr(0, line.size() - 2);
    } else {
      problem = "The document table is corrupt at line " + std::to_string(number) + ".";
      return false;
    }
    if (table.sections.empty() || key.empty()) {
      problem = "The document table is corrupt at line " + std::to_string(number) + ".";
      return false;
    }
    table.sections.back().entries.emplace_back(std::string(key), std::string(value));
  }
  for (const auto& section : table.sections) {
    const int32_t index = FieldIndex(section.name);
    if (index < 0) continue;
    // If a section has several Id entries the last one counts; without one the field stays in the
    // list with an empty id.
    std::string id;
    for (const auto& [key, value] : section.entries)
      if (key == "Id") id = value;
    table.fields.emplace_back(index, id);
  }
  // Sections may stand in any order in the text. Comparing numbers puts fields[2] before
  // fields[10], and the stable sort keeps the text order for equal numbers.
  std::stable_sort(table.fields.begin(), table.fields.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

}  // namespace tarn::a2ia_standin
