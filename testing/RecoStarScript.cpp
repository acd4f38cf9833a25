/*
 * Builds a script as text, one statement per line, and hands it to the engine through a file named
 * in an environment variable. The statement methods format their arguments and pass them to Raw(),
 * which appends to the shared text, so call order is script order. Nothing reaches the disk until
 * Install().
 */
#include "tarn/testing/RecoStarScript.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tarn::testing {

namespace {

// Printable ASCII stands for itself; other codes are written as hex, so a space becomes U+0020 and
// cannot be mistaken for the gap between words.
std::string Code(char16_t code) {
  if (code >= 0x21 && code <= 0x7E) return std::string(1, static_cast<char>(code));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code));
  return buffer;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // A failed open is caught here too, since writing to an unopened stream sets its error state.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

RecoStarScript& RecoStarScript::Orientation(int degrees) {
  return Raw("orientation " + std::to_string(degrees));
}
RecoStarScript& RecoStarScript::Block(bool skip) { return Raw(skip ? "block skip" : "block"); }
RecoStarScript& RecoStarScript::Line() { return Raw("line"); }
RecoStarScript& RecoStarScript::Word(int kind) { return Raw("word kind " + std::to_string(kind)); }

RecoStarScript& RecoStarScript::Char(char16_t code, int x, int y, int dx1, int dy1, int dx2,
                                     int dy2, int confidence, bool rejected) {
  std::string line = "char " + Code(code);
  // The order is origin, first edge, second edge, confidence, as in "char A 10 20 30 0 0 40 90".
  for (int v : {x, y, dx1, dy1, dx2, dy2, confidence}) line += " " + std::to_string(v);
  if (rejected) line += " reject";
  return Raw(line);
}

RecoStarScript& RecoStarScript::Rect(char16_t code, int left, int top, int width, int height,
                                     int confidence, bool rejected) {
  // An upright box has the edges (width, 0) and (0, height): 30 by 40 becomes 30 0 0 40.
  return Char(code, left, top, width, 0, 0, height, confidence, rejected);
}

RecoStarScript& RecoStarScript::Alt(char16_t code, int confidence) {
  return Raw("alt " + Code(code) + " " + std::to_string(confidence));
}

RecoStarScript& RecoStarScript::Fail(const std::string& step, int id, const std::string& text) {
  // Empty text adds no trailing space.
  return Raw("fail " + step + " " + std::to_string(id) + (text.empty() ? "" : " " + text));
}

RecoStarScript& RecoStarScript::Message(int category, int id, const std::string& text) {
  return Raw("message " + std::to_string(category) + " " + std::to_string(id) + " " + text);
}

RecoStarScript& RecoStarScript::NoResult() { return Raw("noresult"); }

RecoStarScript& RecoStarScript::Country(const std::string& name, int type, int codePage,
                                        const std::string& languages) {
  return Raw("country " + name + " " + std::to_string(type) + " " + std::to_string(codePage) + " " +
             languages);
}

RecoStarScript& RecoStarScript::Incompatible(const std::string& first, const std::string& second) {
  return Raw("incompatible " + first + " " + second);
}

// Returns the script itself so that calls can be chained.
RecoStarScript& RecoStarScript::Raw(const std::string& line) {
  text_ += line;
  text_ += '\n';
  return *this;
}

void RecoStarScript::Install(const std::filesystem::path& path) const {
  // The file is complete before the variable names it. The text is kept, so statements added later
  // and installed again follow the earlier ones.
  WriteFile(path, text_);
  ::setenv("TARN_RECOSTAR_SCRIPT", path.c_str(), 1);
}

void RecordRecoStarJobs(const std::filesystem::path& path) {
  // Writing empty text creates the file or truncates an old one, so records of earlier runs do not
  // mix with new ones.
  WriteFile(path, "");
  ::setenv("TARN_RECOSTAR_RECORD", path.c_str(), 1);
}

// Only builds the path; whether the folder exists is not checked.
std::filesystem::path RecoStarEngineFolder() {
  const char* common = std::getenv("CommonProgramFiles");
  if (common == nullptr) throw std::runtime_error("CommonProgramFiles is not set");
  return std::filesystem::path(common) / "Zelkor" / "RecoStar50" / "bin";
}

}  // namespace tarn::testing
