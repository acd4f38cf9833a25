/*
 * Turns the text of a script into a Script, one statement per line. LoadScript finds the file
 * through an environment variable and hands its text to ParseScript, which cuts it into trimmed
 * lines and passes each one to a Reader. The Reader picks a handler by the first word, and the
 * handler takes its arguments off the line one after another and appends to the Script it shares
 * with ParseScript. Characters go to the last word of the last line of the last block, so the
 * order of statements is what builds the document tree.
 */
#include "Script.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tarn/recostar_standin/StandIn.h"

namespace tarn::recostar_standin {

namespace {

constexpr int32_t kDefaultFailureId = 4;
constexpr int32_t kMaxCategory = 3;
constexpr int32_t kMaxConfidence = 255;
// Largest value a uint16_t holds, so the cast in ToCode loses nothing.
constexpr uint32_t kMaxCode = 0xFFFF;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits off the next blank-separated word.
std::string_view NextWord(std::string_view& rest) {
  // Trimming first makes an empty result mean that nothing is left, which the callers read as a
  // missing argument or an absent optional flag.
  rest = Trim(rest);
  size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// The whole word must be a number in the range of int32_t: "12x" and an empty word are refused.
// std::from_chars does not take a leading plus sign, so it is skipped here.
bool ToInt(std::string_view word, int32_t& value) {
  if (word.empty()) return false;
  const char* first = word.data();
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, word.data() + word.size(), value);
  return ec == std::errc() && ptr == word.data() + word.size();
}

// Takes one printable ASCII character or "U+" with hexadecimal digits: "A" and "U+41" both give
// 65. A character outside ASCII takes several bytes in UTF-8 and so needs the "U+" form.
bool ToCode(std::string_view word, uint16_t& code) {
  if (word.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(word[0]);
    if (c < 0x21 || c > 0x7E) return false;
    code = c;
    return true;
  }
  if (word.size() < 3 || word.substr(0, 2) != "U+") return false;
  uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(word.data() + 2, word.data() + word.size(), value, 16);
  if (ec != std::errc() || ptr != word.data() + word.size() || value > kMaxCode) return false;
  code = static_cast<uint16_t>(value);
  return true;
}

class Reader {
 public:
  explicit Reader(Script& script) : script_(script) {}

  // Each handler returns true only if its whole line was understood; an unknown keyword gives
  // false, and one false ends the reading in ParseScript.
  bool Statement(std::string_view line) {
    std::string_view rest = line;
    const std::string_view keyword = NextWord(rest);
    if (keyword == "orientation") return Orientation(rest);
    if (keyword == "block") return Block(rest);
    if (keyword == "line") return NoMore(rest) && (Line(), true);
    if (keyword == "word") return Word(rest);
    if (keyword == "char") return Character(rest);
    if (keyword == "alt") return Alternative(rest);
    if (keyword == "fail") return Failure(rest);
    if (keyword == "message") return Message(rest);
    // The assignment has the value true, so it both sets the flag and reports success.
    if (keyword == "noresult") return NoMore(rest) && (script_.noResult = true);
    if (keyword == "country") return Country(rest);
    if (keyword == "incompatible") return Incompatible(rest);
    return false;
  }

 private:
  static bool NoMore(std::string_view rest) { return Trim(rest).empty(); }

  // This and the two methods below create the missing level on demand. A script that starts with a
  // "char" statement thus gets a block, a line and a word without naming them, and back() is never
  // called on an empty vector.
  ScriptBlock& CurrentBlock() {
    if (script_.document.blocks.empty()) script_.document.blocks.emplace_back();
    return script_.document.blocks.back();
  }
  ScriptLine& CurrentLine() {
    ScriptBlock& block = CurrentBlock();
    if (block.lines.empty()) block.lines.emplace_back();
    return block.lines.back();
  }
  ScriptWord& CurrentWord() {
    ScriptLine& line = CurrentLine();
    if (line.words.empty()) line.words.emplace_back();
    return line.words.back();
  }
  void Line() { CurrentBlock().lines.emplace_back(); }

  bool Orientation(std::string_view rest) {
    int32_t degrees = 0;
    if (!ToInt(NextWord(rest), degrees) || !NoMore(rest)) return false;
    script_.document.orientation = degrees;
    return true;
  }

  bool Block(std::string_view rest) {
    const std::string_view flag = NextWord(rest);
    // The flag is either absent or exactly "skip"; a misspelled flag refuses the line instead of
    // being ignored.
    if (!NoMore(rest) || (!flag.empty() && flag != "skip")) return false;
    script_.document.blocks.emplace_back();
    script_.document.blocks.back().skip = flag == "skip";
    return true;
  }

  bool Word(std::string_view rest) {
    ScriptWord word;
    const std::string_view flag = NextWord(rest);
    if (!flag.empty()) {
      if (flag != "kind" || !ToInt(NextWord(rest), word.kind)) return false;
    }
    if (!NoMore(rest)) return false;
    // Appended only after the whole line is checked. The new word becomes the one that later
    // "char" statements fill.
    CurrentLine().words.push_back(std::move(word));
    return true;
  }

  bool Character(std::string_view rest) {
    ScriptCharacter c;
    if (!ToCode(NextWord(rest), c.code)) return false;
    // The six box numbers are all required and come before the confidence, which must lie in 0 to
    // 255.
    for (int32_t& value : c.box) {
      if (!ToInt(NextWord(rest), value)) return false;
    }
    if (!ToInt(NextWord(rest), c.confidence) || c.confidence < 0 || c.confidence > kMaxConfidence) {
      return false;
    }
    const std::string_view flag = NextWord(rest);
    if (!NoMore(rest) || (!flag.empty() && flag != "reject")) return false;
    c.rejected = flag == "reject";
    CurrentWord().characters.push_back(std::move(c));
    return true;
  }

  bool Alternative(std::string_view rest) {
    ScriptAlternative a;
    if (!ToCode(NextWord(rest), a.code)) return false;
    if (!ToInt(NextWord(rest), a.confidence) || a.confidence < 0 || a.confidence > kMaxConfidence) {
      return false;
    }
    if (!NoMore(rest)) return false;
    ScriptWord& word = CurrentWord();
    // An alternative belongs to the character read last, so "alt" directly after a new "word" is
    // refused.
    if (word.characters.empty()) return false;
    word.characters.back().alternatives.push_back(a);
    return true;
  }

  // The id is optional, but a text can only follow an id. "fail Open" gives id 4 and no text,
  // "fail Open 7 disk full" gives id 7 and "disk full", and "fail Open disk full" is refused
  // because "disk" is not a number.
  bool Failure(std::string_view rest) {
    ScriptFailure failure;
    failure.step = std::string(NextWord(rest));
    if (failure.step.empty()) return false;
    failure.id = kDefaultFailureId;
    const std::string_view id = NextWord(rest);
    if (!id.empty() && !ToInt(id, failure.id)) return false;
    failure.text = std::string(Trim(rest));
    script_.failures.push_back(std::move(failure));
    return true;
  }

  bool Message(std::string_view rest) {
    ScriptMessage message;
    if (!ToInt(NextWord(rest), message.category) || message.category < 0 ||
        message.category > kMaxCategory) {
      return false;
    }
    if (!ToInt(NextWord(rest), message.id)) return false;
    message.text = std::string(Trim(rest));
    script_.messages.push_back(std::move(message));
    return true;
  }

  bool Country(std::string_view rest) {
    ScriptCountry country;
    country.name = std::string(NextWord(rest));
    if (country.name.empty() || !ToInt(NextWord(rest), country.type) ||
        !ToInt(NextWord(rest), country.codePage)) {
      return false;
    }
    country.languages = std::string(Trim(rest));
    // hasCountries tells a script that lists countries from one that does not; the list is emptied
    // only at the first "country" statement, so later ones add to it.
    if (!script_.hasCountries) script_.countries.clear();
    script_.hasCountries = true;
    script_.countries.push_back(std::move(country));
    return true;
  }

  bool Incompatible(std::string_view rest) {
    std::string first(NextWord(rest));
    std::string second(NextWord(rest));
    if (first.empty() || second.empty() || !NoMore(rest)) return false;
    script_.incompatible.emplace_back(std::move(first), std::move(second));
    return true;
  }

  Script& script_;
};

}  // namespace

// When several failures name the same step, the first in the script wins. The pointer goes into
// `failures` and is valid only while that vector is unchanged.
const ScriptFailure* Script::FailureFor(std::string_view step) const {
  for (const ScriptFailure& failure : failures) {
    if (failure.step == step) return &failure;
  }
  return nullptr;
}

bool ParseScript(std::string_view text, Script& out) {
  out = Script{};
  Reader reader(out);
  size_t lineNumber = 0;
  size_t statements = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a final newline, `end` is npos and substr takes the rest of the text. Trim also
    // drops the carriage return of a CRLF line end.
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Blank lines and comments count here but not as statements, so the number in the error is the
    // line an editor shows.
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    if (++statements > kMaxScriptStatements || !reader.Statement(line)) {
      // A fresh Script replaces what was read so far, so a caller gets the error alone and no
      // half-built document.
      Script failed;
      failed.error = "Script error in line " + std::to_string(lineNumber);
      out = std::move(failed);
      return false;
    }
  }
  return true;
}

Script LoadScript() {
  Script script;
  const char* path = std::getenv(kScriptVariable);
  if (path == nullptr || *path == '\0') return script;
  std::ifstream in(path, std::ios::binary);
  if (!in) return script;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The result can be ignored because a failure leaves its reason in script.error. The Script
  // holds its own strings, so it may outlive `text`.
  ParseScript(text, script);
  return script;
}

}  // namespace tarn::recostar_standin
