// The RecoStar settings: defaults, accessors, the language and IPP lists,
// localized names, and the engine questions.
#include "tarn/RecogProfileRecoStar.h"

#include <algorithm>

#include "internal/EngineAdapter.h"
#include "internal/FileSearch.h"
#include "internal/Resources.h"
#include "tarn/Exceptions.h"
#include "tarn/platform/Environment.h"

namespace Tarn {
namespace {

constexpr wchar_t kIppFolder[] = L"\\Zelkor\\RecoStar50\\IPP\\";
constexpr wchar_t kIppPattern[] = L"*.ipp";
// Endings removed from an IPP file name, each once, in this order.
const wchar_t* const kIppEndings[] = {L".ipp", L".ar", L".nr"};
// Compared after the endings are gone, so "Empty.ipp" is what gets left out of the list.
constexpr wchar_t kEmptyIpp[] = L"Empty";

constexpr wchar_t kPageWordSeparators[] = L"/:()-#";
constexpr wchar_t kPageIpp[] = L"Remove Shading, Dots, Lines, Punchholes";
constexpr wchar_t kZoneIpp[] = L"Remove Dots";

// The IPP names that have a display text, from string 800 on.
const wchar_t* const kIppDisplayNames[] = {
    L"Remove Dots, Lines",   L"Remove Dots", L"Remove Lines, Punchholes", L"Remove Lines",
    L"Remove Shading, Dots, Lines, Punchholes", L"Remove Shading, Lines, Punchholes"};

// An index equal to the count is already out of range, so an empty list refuses every index.
void CheckIndex(int32_t index, size_t size) {
  const int32_t count = static_cast<int32_t>(size);
  if (index < 0 || index >= count) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, index, count);
}

// Removes one occurrence, wherever in the text it stands, and matches case exactly. A text without
// the part stays unchanged.
void RemoveFirst(std::wstring& text, const wchar_t* part) {
  const size_t at = text.find(part);
  if (at != std::wstring::npos) text.erase(at, std::wstring(part).size());
}

}  // namespace

// Does not call SetDefaults, which needs to know whether the profile is for a page or a zone and
// so has to be called separately.
RecogProfileRecoStar::RecogProfileRecoStar() = default;

// Page and zone differ in word separators, split-number correction, full-page mode, image
// preprocessing and line detection; the other values are shared. Dictionaries and the cached
// language, IPP and country lists are not touched.
void RecogProfileRecoStar::SetDefaults(bool page) {
  m_wordSeparators = page ? kPageWordSeparators : L"";
  m_languages = RecoStarString(RecoStarText::kDefaultLanguage);
  m_font = RSFT_Unknown;
  m_syntax = RSST_AlphaNum;
  m_characterSet.clear();
  m_pattern.clear();
  m_logicalContext = true;
  m_trigramMode = RSTT_Off;
  m_correctSplitNumbers = page;
  m_engine = RSET_Both;
  m_fullPageMode = page;
  m_votingRisk = 1;
  m_votingBias = 0;
  m_ipp = page ? kPageIpp : kZoneIpp;
  m_lines = page ? RSLT_TextDocLayoutSegments2 : RSLT_Unknown;
  m_dictComplete = false;
  m_machinePitch = RSPT_Unknown;
  m_handPitch = RSPT_Unknown;
}

void RecogProfileRecoStar::SetLanguages(std::wstring value) {
  // An empty value selects the default language, so this setter never leaves the setting empty by
  // way of an empty argument.
  m_languages = value.empty() ? RecoStarString(RecoStarText::kDefaultLanguage) : std::move(value);
}

void RecogProfileRecoStar::SetCharacterSet(std::wstring value) {
  m_characterSet = std::move(value);
  // The text is not checked here; a caller who wants the engine's verdict asks TestCharacterSet.
  m_characterSetValid = true;
}

std::wstring RecogProfileRecoStar::GetDictionary() {
  // The single-dictionary accessors work on the first entry only. An empty list is answered here,
  // because GetDictionary(0) would throw.
  if (m_dictionaries.GetDictionaryCount() == 0) return std::wstring();
  return m_dictionaries.GetDictionary(0)->GetName();
}

void RecogProfileRecoStar::SetDictionary(std::wstring name) {
  std::vector<std::wstring> names;
  if (!name.empty()) names.push_back(std::move(name));
  // Makes the list hold at most this one name. With "a" and "b" present, setting "b" deletes "a"
  // and keeps the existing "b" with its content; an empty name clears the list.
  m_dictionaries.SetDictionaries(names);
}

std::wstring RecogProfileRecoStar::GetDictionaryFilePath() {
  if (m_dictionaries.GetDictionaryCount() == 0) return std::wstring();
  // More than a getter: the dictionary may reread its source and write a copy into the data
  // folder, and it can throw when that fails.
  return m_dictionaries.GetDictionary(0)->GetFilePath();
}

// Languages -----------------------------------------------------------------

void RecogProfileRecoStar::LoadLanguageList() {
  // The texts are loaded once per object, so later calls return the same entries in the same order
  // and an index stays valid.
  if (m_languagesLoaded) return;
  for (unsigned int id = RecoStarText::kFirstLanguage; id <= RecoStarText::kLastLanguage; ++id) {
    if (std::find(std::begin(RecoStarText::kSkippedLanguages), std::end(RecoStarText::kSkippedLanguages),
                  id) != std::end(RecoStarText::kSkippedLanguages)) {
      continue;
    }
    // Keys and names are parallel lists: one entry goes into each per language, so the same index
    // serves both. The display text sits at a fixed offset from the key's string id, and the two
    // ranges must be kept in step.
    m_languageKeys.push_back(RecoStarString(id));
    m_languageNames.push_back(RecoStarString(id + RecoStarText::kLanguageDisplayOffset));
  }
  m_languagesLoaded = true;
}

int32_t RecogProfileRecoStar::GetLanguageCount() {
  LoadLanguageList();
  return static_cast<int32_t>(m_languageKeys.size());
}

void RecogProfileRecoStar::GetLanguageInfo(int32_t index, std::wstring& internalName,
                                           std::wstring& externalName) {
  // The list has to be loaded before the check, which would otherwise compare against an empty
  // list and refuse a good index.
  LoadLanguageList();
  CheckIndex(index, m_languageKeys.size());
  internalName = m_languageKeys[static_cast<size_t>(index)];
  externalName = m_languageNames[static_cast<size_t>(index)];
}

// IPP files -----------------------------------------------------------------

void RecogProfileRecoStar::LoadIPPList() {
  // The folder is searched once per object; files added afterwards are not seen by this object.
  if (m_ippListLoaded) return;
  const std::wstring folder =
      tarn::platform::GetEnv(L"CommonProgramFiles").value_or(std::wstring()) + kIppFolder;
  for (const recostar::FoundFile& found : recostar::FindFiles(folder + kIppPattern)) {
    if (found.isFolder) continue;
    std::wstring name = found.name;
    // "Remove Dots.ar.ipp" first loses ".ipp" and then ".ar", which leaves "Remove Dots".
    for (const wchar_t* ending : kIppEndings) RemoveFirst(name, ending);
    if (name == kEmptyIpp) continue;
    // Variants that differ only in the removed endings share one name, so "Remove Dots.ipp" and
    // "Remove Dots.ar.ipp" give a single entry.
    if (std::find(m_ippNames.begin(), m_ippNames.end(), name) == m_ippNames.end()) m_ippNames.push_back(name);
  }
  m_ippListLoaded = true;
}

int32_t RecogProfileRecoStar::GetIPPCount() {
  LoadIPPList();
  return static_cast<int32_t>(m_ippNames.size());
}

void RecogProfileRecoStar::GetIPPInfo(int32_t index, std::wstring& name) {
  LoadIPPList();
  CheckIndex(index, m_ippNames.size());
  name = m_ippNames[static_cast<size_t>(index)];
}

void RecogProfileRecoStar::GetIPPInfoLocalized(int32_t index, std::wstring& name) {
  LoadIPPList();
  CheckIndex(index, m_ippNames.size());
  // Only the text for display is translated; the name to store in a setting is the one from
  // GetIPPInfo.
  name = GetLocalizedName(m_ippNames[static_cast<size_t>(index)]);
}

std::wstring RecogProfileRecoStar::GetLocalizedName(std::wstring ippName) {
  for (size_t i = 0; i < std::size(kIppDisplayNames); ++i) {
    if (ippName == kIppDisplayNames[i]) {
      // The position in the table is the offset of the string, so the order of kIppDisplayNames
      // must follow the string ids: "Remove Lines, Punchholes" at position 2 uses string 802. An
      // unlisted name is returned unchanged.
      return RecoStarString(RecoStarText::kFirstIppName + static_cast<unsigned int>(i));
    }
  }
  return ippName;
}

// Countries -------------------------------------------------------------------

void RecogProfileRecoStar::InitCountryMap() {
  // A filled map serves as the loaded mark. With emplace, the first row wins if a key appears
  // twice.
  if (!m_countryMap.empty()) return;
  size_t count = 0;
  const LocalizedNameRow* rows = LocalizedNameRows(count);
  for (size_t i = 0; i < count; ++i) m_countryMap.emplace(rows[i].key, static_cast<int32_t>(rows[i].id));
}

std::wstring RecogProfileRecoStar::GetCountryLocalized(std::wstring countryName) {
  InitCountryMap();
  const auto found = m_countryMap.find(countryName);
  // A country without a row is shown under the name it was asked for, so a lookup miss is not an
  // error.
  if (found == m_countryMap.end()) return countryName;
  return RecoStarString(static_cast<unsigned int>(found->second));
}

// Countries come straight from the engine on each call; unlike languages and IPP names, they are
// not cached here.
int32_t RecogProfileRecoStar::GetCountryCount() { return EngineGetCountryCount(); }

void RecogProfileRecoStar::GetCountryInfo(int32_t index, std::wstring& countryName,
                                          CountryType& countryType, int32_t& codePage,
                                          std::wstring& languages) {
  // The index is passed on without CheckIndex, so its range is a matter for the engine adapter.
  EngineGetCountryInfo(index, countryName, countryType, codePage, languages);
}

bool RecogProfileRecoStar::IsCombinable(std::wstring countries, std::wstring& notCombinable) {
  return EngineIsCombinable(std::move(countries), notCombinable);
}

bool RecogProfileRecoStar::TestCharacterSet(std::wstring characterSet, std::wstring& errorMessage) {
  return EngineTestCharacterSet(std::move(characterSet), errorMessage);
}

bool RecogProfileRecoStar::TestRegex(std::wstring pattern, std::wstring& errorMessage) {
  return EngineTestRegex(std::move(pattern), errorMessage);
}

}  // namespace Tarn
