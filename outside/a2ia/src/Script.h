// The stand-in engines' script and document table readers (formats in
// tarn/a2ia_standin/StandIn.h). Both are pure functions of their text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/a2ia/A2iARC.h"

namespace tarn::a2ia_standin {

struct ScriptCharacter {
  std::string text;  // Windows-1252
  uint32_t score = 0;
  a2ia::_A2iARC_Box box{};
};

struct ScriptField {
  int32_t valueType = 0;
  uint32_t score = 0;
  bool noValue = false;
  std::vector<int64_t> numbers;     // amounts, flags, date numbers
  std::vector<std::string> texts;   // one text, or the list or word entries
  std::vector<ScriptCharacter> characters;
};

struct ScriptText {
  bool present = false;
  uint32_t score = 0;
  a2ia::_A2iARC_Box box{};
  std::string text;
};

struct ScriptCheck {
  uint32_t amount = 0, amountScore = 0;
  a2ia::_A2iARC_Box amountBox{};
  int32_t currency = 0;
  a2ia::_A2iARC_Box currencyBox{};
  int32_t day = 0, month = 0, year = 0;
  uint32_t dateScore = 0;
  a2ia::_A2iARC_Box dateBox{};
  ScriptText payee, number, codeline, memo;
  int32_t signature = 0;
  uint32_t signatureScore = 0;
  a2ia::_A2iARC_Box signatureBox{};
  ScriptText line1[12];
};

struct ScriptDeposit {
  uint32_t amount = 0, amountScore = 0;
  a2ia::_A2iARC_Box amountBox{};
  int32_t currency = 0;
  a2ia::_A2iARC_Box currencyBox{};
};

struct Script {
  bool usable = true;
  std::string problem;  // why it is not usable
  int32_t outputType = a2ia::kOutputFields;
  std::optional<int32_t> country;
  std::map<std::string, ScriptField> fields;  // by Id
  ScriptCheck check;
  ScriptDeposit deposit;
  std::map<std::string, std::string> failures;  // step to last-error text
};

// Reads a script; a statement that does not parse makes it unusable.
Script ReadScript(std::string_view text);

// A parsed document table: its sections in text order and its fields.
struct DocumentTable {
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  std::vector<Section> sections;
  std::vector<std::pair<int32_t, std::string>> fields;  // index, Id; in index order
};

// False with `problem` set for a text that is not a document table.
bool ParseDocumentTable(std::string_view text, DocumentTable& table, std::string& problem);

}  // namespace tarn::a2ia_standin
