// The RecoStar component's message resources: its string table (constant
// data), registered with the host's resource manager on first use and
// removed when the library is unloaded, and the names of the ids that the
// code asks for.
#pragma once

#include <string>

namespace Tarn {

class ResMgr;

namespace RecoStarText {
constexpr unsigned int kZoneDisplayName = 101;
constexpr unsigned int kZoneDescription = 102;
constexpr unsigned int kZoneRecognizerDisplayName = 103;
constexpr unsigned int kZoneRecognizerDescription = 104;
constexpr unsigned int kPageDisplayName = 105;
constexpr unsigned int kPageDescription = 106;
constexpr unsigned int kPageRecognizerDisplayName = 107;
constexpr unsigned int kPageRecognizerDescription = 108;
constexpr unsigned int kDefaultLanguage = 109;
constexpr unsigned int kPageProfileName = 110;
constexpr unsigned int kZoneProfileNames = 111;  // 111 to 114
constexpr unsigned int kProfileAdjustedTitle = 115;
constexpr unsigned int kLanguageAsianChanged = 116;
constexpr unsigned int kLanguageThaiChanged = 117;
constexpr unsigned int kCharacterSetTitle = 118;
constexpr unsigned int kCharacterSetChanged = 119;
constexpr unsigned int kArgumentNull = 200;
constexpr unsigned int kRecognizeFailed = 201;
constexpr unsigned int kFeatureNotSupported = 202;
constexpr unsigned int kEngineArgumentNull = 300;
constexpr unsigned int kEngineNotInitialized = 310;
constexpr unsigned int kDictionaryNotFound = 311;
constexpr unsigned int kIppNameInvalid = 312;
constexpr unsigned int kFirstLanguage = 400;
constexpr unsigned int kLastLanguage = 436;
constexpr unsigned int kLanguageDisplayOffset = 50;
constexpr unsigned int kSkippedLanguages[] = {405, 418};  // CHINA, JAPAN
constexpr unsigned int kFirstIppName = 800;
}  // namespace RecoStarText

// The component's resource manager; the first call registers the table.
const ResMgr& RecoStarResources();
// Removes the table from the host's resource manager (the library's detach
// step); a later call of RecoStarResources registers it again.
void ReleaseRecoStarResources();
std::wstring RecoStarString(unsigned int id);
std::wstring RecoStarString(unsigned int id, const std::wstring& first,
                            const std::wstring& second = std::wstring(),
                            const std::wstring& third = std::wstring());

// One row of the table of localized country and language names.
struct LocalizedNameRow {
  const wchar_t* key;
  unsigned int id;
};
// The 98 rows, in order.
const LocalizedNameRow* LocalizedNameRows(size_t& count);

}  // namespace Tarn
