// recognition.dll of the stand-in engine: the class factory
// "recognition:RecoStarEngine" with the engine's country list. The built-in
// list holds a few countries and languages, "JAPAN_LATIN_ONLY" among them; a
// script may replace it and name pairs that cannot be combined.
#include <algorithm>
#include <cstring>
#include <vector>

#include "EngineLibraryExports.h"
#include "Factory.h"
#include "Script.h"
#include "tarn/platform/Export.h"

namespace tarn::recostar_standin {

namespace {

constexpr int32_t kWesternCodePage = 1252;
constexpr int32_t kJapaneseCodePage = 932;

// A scripted list replaces the built-in one as a whole, even when it is empty, because
// hasCountries decides and not the list's size. The count and the entry lookup both come through
// here, so their indexes agree for the same script.
std::vector<ScriptCountry> Countries(const Script& script) {
  if (script.hasCountries) return script.countries;
  return {
      {"USA", stdapi::kCountryTypeCountry, kWesternCodePage, "ENGLISH"},
      {"GERMANY", stdapi::kCountryTypeCountry, kWesternCodePage, "GERMAN"},
      {"FRANCE", stdapi::kCountryTypeCountry, kWesternCodePage, "FRENCH"},
      {"JAPAN_LATIN_ONLY", stdapi::kCountryTypeCountry, kJapaneseCodePage, "ENGLISH"},
      {"ENGLISH", stdapi::kCountryTypeLanguage, kWesternCodePage, "ENGLISH"},
      {"GERMAN", stdapi::kCountryTypeLanguage, kWesternCodePage, "GERMAN"},
  };
}

// A null buffer is skipped, so a caller may leave out a text it does not want and still get the
// other fields.
void CopyText(const std::string& text, char* buffer, int32_t size) {
  if (buffer == nullptr || size < 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

class EngineFactory : public Factory<stdapi::IRecoStarEngineFactory> {
 public:
  EngineFactory() : Factory("recognition:RecoStarEngine", [] { return CreatePlainObject("RecoStarEngine"); }) {}

  int32_t GetCountryCount() override {
    return static_cast<int32_t>(Countries(LoadScript()).size());
  }
  bool GetCountryEntry(int32_t index, char* name, int32_t nameSize, char* languages,
                       int32_t languagesSize, int32_t* type, int32_t* codePage) override {
    // One script serves both the failure check and the list. A scripted failure answers false
    // without raising a message, just as an index out of range does.
    const Script script = LoadScript();
    if (script.FailureFor("CountryEntry") != nullptr) return false;
    const std::vector<ScriptCountry> countries = Countries(script);
    if (index < 0 || static_cast<size_t>(index) >= countries.size()) return false;
    const ScriptCountry& country = countries[static_cast<size_t>(index)];
    CopyText(country.name, name, nameSize);
    CopyText(country.languages, languages, languagesSize);
    if (type != nullptr) *type = country.type;
    if (codePage != nullptr) *codePage = country.codePage;
    return true;
  }
  // A scripted pair counts in both orders: naming A with B also refuses B with A. Names compare
  // exactly, case included, and a name that no pair mentions can be combined with anything.
  bool IsCombinable(const char* first, const char* second) override {
    if (first == nullptr || second == nullptr) return false;
    for (const auto& [a, b] : LoadScript().incompatible) {
      if ((a == first && b == second) || (a == second && b == first)) return false;
    }
    return true;
  }
};

}  // namespace

}  // namespace tarn::recostar_standin

// Must match the indexes answered below, since the registry asks for 0 to count - 1.
TARN_C_EXPORT int32_t StdApiStandInFactoryCount() { return 1; }

TARN_C_EXPORT stdapi::IClassFactory* StdApiStandInFactory(int32_t index) {
  if (index != 0) return nullptr;
  return new tarn::recostar_standin::EngineFactory();
}
