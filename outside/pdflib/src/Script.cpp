// The PDF library stand-in's fault script and error texts (see StandIn.h).
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tarn/pdflib_standin/StandIn.h"

namespace tarn::pdflib_standin {
namespace {

// Reads the fault script that makes chosen operations fail, and turns error codes into texts.
// ParseFaultScript takes one command per line, fail, refuse, init, threadlocal or flag, and gets
// its numbers through ParseCode, which accepts decimal or 0x hexadecimal words. A script counts as
// a whole: at the first bad line it is reset to its defaults and the error names that line.
bool ParseCode(const std::string& word, int32_t& value) {
  if (word.empty() || word.size() > 12) return false;
  const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  const std::string digits = hex ? word.substr(2) : (word[0] == '-' ? word.substr(1) : word);
  if (digits.empty()) return false;
  for (char c : digits) {
    const bool ok = hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  // strtoll sets errno on overflow but never clears it, so an old value would look like a failure.
  errno = 0;
  const long long parsed = std::strtoll(word.c_str(), nullptr, hex ? 16 : 10);
  if (errno != 0) return false;
  // A hexadecimal word may use all 32 bits while a decimal one must fit int32_t, so 0xFFFFFFFF is
  // taken and becomes -1 below, but 4294967295 is refused.
  if (hex ? (parsed < 0 || parsed > 0xFFFFFFFFll) : (parsed < INT32_MIN || parsed > INT32_MAX)) {
    return false;
  }
  value = static_cast<int32_t>(static_cast<uint32_t>(parsed));
  return true;
}

}  // namespace

const char* ErrorText(int32_t code) {
  switch (code) {
    case kErrorNoMemory: return "Out of memory.";
    case kErrorBadParameter: return "Bad parameter.";
    case kErrorScript: return "The fault script cannot be read.";
    case kErrorFileOpen: return "The file could not be opened.";
    case kErrorFileDamaged: return "The file is damaged and could not be repaired.";
    case kErrorFileEncrypted: return "The file is encrypted.";
    case kErrorPageRange: return "The page number is out of range.";
    case kErrorPageDamaged: return "The page is damaged.";
    case kErrorDraw: return "The page could not be drawn.";
    case kErrorBufferSize: return "The buffer is too small for the image.";
    case kErrorMatrix: return "The matrix turns the page by other than quarter turns.";
    default: return "Unknown error.";
  }
}

bool ParseFaultScript(std::string_view text, FaultScript& script, std::string& error) {
  script = FaultScript{};
  if (text.size() > kMaxScriptBytes) {
    error = "script longer than 64 KiB";
    return false;
  }
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    // Cuts the comment off, so a line with nothing else has no words and is skipped, though it
    // still counts for the line number.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) continue;
    const std::string& verb = words[0];
    int32_t a = 0, b = 0;
    bool ok = false;
    if (verb == "fail" && words.size() == 3 && ParseCode(words[2], a)) {
      // A repeated fail for the same operation overwrites the earlier code.
      script.failures[words[1]] = a;
      ok = true;
    } else if (verb == "refuse" && words.size() == 2) {
      script.refusedTables.insert(words[1]);
      ok = true;
    } else if (verb == "init" && words.size() == 2 && ParseCode(words[1], a)) {
      script.initResult = a;
      ok = true;
    } else if (verb == "threadlocal" && words.size() == 2 && words[1] == "fail") {
      script.threadLocalFails = true;
      ok = true;
    } else if (verb == "flag" && words.size() == 3 && ParseCode(words[1], a) &&
               ParseCode(words[2], b) && a >= 0 && b >= a) {
      // Both ends are included, so flag 2 2 marks one character; a later flag line replaces the
      // range.
      script.flagFirst = a;
      script.flagLast = b;
      ok = true;
    }
    if (!ok) {
      error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      script = FaultScript{};
      return false;
    }
  }
  return true;
}

}  // namespace tarn::pdflib_standin
