// The string table of CvnA2iA2 and its registration with the host's
// resource manager (see internal/Resources.h).
#include "internal/Resources.h"

#include "tarn/ModuleStrings.h"

namespace Tarn {
namespace {

constexpr ResString kStrings[] = {
#define TARN_STRING(name, id, text) {id, text},
#define TARN_STRING_TEXT(id, text) {id, text},
#include "internal/A2iAStrings.def"
};

TARN_MODULE_STRINGS(g_strings, kStrings);

}  // namespace

std::wstring A2iAString(unsigned int id) { return g_strings.Get(id); }

std::wstring A2iAString(unsigned int id, const std::wstring& first) { return g_strings.Get(id, first.c_str()); }

void ReleaseA2iAResources() { g_strings.Detach(); }

}  // namespace Tarn
