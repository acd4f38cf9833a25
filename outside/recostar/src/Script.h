// The stand-in engine's script: what the next run returns and which steps
// refuse (format in tarn/recostar_standin/StandIn.h). The reader is one pass
// over the lines; it caps the number of statements so that a hostile file
// cannot make it allocate without bound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn::recostar_standin {

struct ScriptAlternative {
  uint16_t code = 0;
  int32_t confidence = 0;
};

struct ScriptCharacter {
  uint16_t code = 0;
  int32_t box[6] = {0, 0, 0, 0, 0, 0};
  int32_t confidence = 0;
  bool rejected = false;
  std::vector<ScriptAlternative> alternatives;
};

struct ScriptWord {
  int32_t kind = 0;
  std::vector<ScriptCharacter> characters;
};

struct ScriptLine {
  std::vector<ScriptWord> words;
};

struct ScriptBlock {
  bool skip = false;
  std::vector<ScriptLine> lines;
};

struct ScriptFailure {
  std::string step;
  int32_t id = 4;
  std::string text;
};

struct ScriptMessage {
  int32_t category = 0;
  int32_t id = 0;
  std::string text;
};

struct ScriptCountry {
  std::string name;
  int32_t type = 0;
  int32_t codePage = 0;
  std::string languages;
};

struct ScriptDocument {
  int32_t orientation = 0;
  std::vector<ScriptBlock> blocks;
};

struct Script {
  ScriptDocument document;
  std::vector<ScriptFailure> failures;
  std::vector<ScriptMessage> messages;
  bool hasCountries = false;
  std::vector<ScriptCountry> countries;
  std::vector<std::pair<std::string, std::string>> incompatible;
  bool noResult = false;
  // Empty when the script was read; otherwise why not (the run then fails).
  std::string error;

  // The failure scripted for a step, or null.
  const ScriptFailure* FailureFor(std::string_view step) const;
};

// Most statements a script may hold.
inline constexpr size_t kMaxScriptStatements = 200000;

// Reads a script; false with `out.error` set when a statement does not parse.
bool ParseScript(std::string_view text, Script& out);

// The script named by the environment (an empty script when none is named or
// the file is missing).
Script LoadScript();

}  // namespace tarn::recostar_standin
