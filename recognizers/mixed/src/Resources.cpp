// The mixed-print component's string table (see Resources.h).
#include "Resources.h"

#include "tarn/ModuleStrings.h"

namespace Tarn {
namespace {

// The included list expands to one id and text pair per entry; the symbolic name is dropped.
constexpr ResString kStrings[] = {
#define TARN_STRING(name, id, text) {id, text},
#define TARN_STRING_TEXT(id, text) {id, text},
#include "MixedStrings.def"
};

TARN_MODULE_STRINGS(g_strings, kStrings);

}  // namespace

std::wstring MixedString(unsigned int id) { return g_strings.Get(id); }

// Fills the first insertion place; the other two get empty text.
std::wstring MixedString(unsigned int id, const std::wstring& inserted) {
  return g_strings.Get(id, inserted.c_str(), L"", L"");
}

void ReleaseMixedResources() { g_strings.Detach(); }

}  // namespace Tarn
