// The texts shared by the address evaluator and its factory: the method
// name, set when the module is loaded, and the display name and description,
// which stay empty until the first AddressEvaluator is constructed and then
// come from the module's string table (ids 101 to 105).
#pragma once

#include <string>

#include "tarn/ModuleStrings.h"

namespace Tarn::addreval {

inline constexpr unsigned int kDisplayNameId = 101;
inline constexpr unsigned int kDescriptionId = 102;
inline constexpr unsigned int kNoDatabaseId = 103;
inline constexpr unsigned int kDatabaseMissingId = 104;
inline constexpr unsigned int kInconsistentId = 105;

struct ModuleTexts {
  std::wstring name;
  std::wstring displayName;
  std::wstring description;
};

// The module's string table, bound when the library is loaded.
ModuleStrings& Strings();
ModuleTexts& Texts();
// Fills the display name and the description from the string table.
void FillMethodTexts();

}  // namespace Tarn::addreval
