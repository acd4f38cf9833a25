// The RecoStar component's string table. The country, language and
// localized-name texts follow one rule (the key in title case, "_" read as a
// space) with a few exceptions, so they are built from their keys once.
#include "internal/Resources.h"

#include <cwctype>
#include <iterator>
#include <map>
#include <vector>

#include "tarn/ResMgr.h"
#include "tarn/platform/Module.h"

namespace Tarn {
namespace {

const ResString kFixedStrings[] = {
    {101, L"RecoStar 5.0"},
    {102, L"Zone Recognizer RecoStar 5.0"},
    {103, L"RecoStar 5.0"},
    {104, L"Zone Recognizer RecoStar 5.0"},
    {105, L"RecoStar 5.0"},
    {106, L"Page Recognizer RecoStar 5.0"},
    {107, L"RecoStar 5.0"},
    {108, L"Page Recognizer RecoStar 5.0"},
    {109, L"USA"},
    {110, L"RecoStar"},
    {111, L"RS_HandAlphanum"},
    {112, L"RS_HandNum"},
    {113, L"RS_MachineAlphanum"},
    {114, L"RS_MachineNum"},
    {115, L"Recognition profile adjusted"},
    {116, L"The language of profile \"%s\" has been changed to \"USA\" because \"China\", \"Japan\" "
          L"and \"Korea\" are currently not supported."},
    {117, L"The language of profile \"%s\" has been changed to \"USA\" because \"Thailand\" is not "
          L"supported."},
    {118, L"RecoStar Character set syntax changed"},
    {119, L"The Character set syntax of profile \"%s\" has changed. Please adjust the value \"%s\". "
          L"(RecoStar error message: %s)"},
    {200, L"At least one of the required arguments is NULL."},
    {201, L"Recognize failed: %s"},
    {202, L"Feature not supported"},
    {300, L"At least one of the required arguments is NULL."},
    {310, L"Could not initialize engine. (%s)"},
    {311, L"Dictionary not found. (%s)"},
    {312, L"Image pre-processing name is not a file name. (%s)"},
    {523, L"Japan"},
    {800, L"Remove Dots, Lines"},
    {801, L"Remove Dots"},
    {802, L"Remove Lines, Punchholes"},
    {803, L"Remove Lines"},
    {804, L"Remove Shading, Dots, Lines, Punchholes"},
    {805, L"Remove Shading, Lines, Punchholes"},
};

// The engine's language keys of ids 400 to 436.
const wchar_t* const kLanguageKeys[] = {
    L"AUSTRIA", L"AZERBAIJAN", L"BELGIUM", L"CANADA", L"CENTRAL_EUROPE", L"CHINA", L"CROATIA",
    L"CZECH", L"DENMARK", L"ESTONIA", L"FINLAND", L"FRANCE", L"GERMANY", L"GREAT_BRITAIN",
    L"GREECE", L"HUNGARY", L"IRELAND", L"ITALY", L"JAPAN", L"LITHUANIA", L"MALAY",
    L"NETHERLANDS", L"NORWAY", L"POLAND", L"PORTUGAL", L"RUSSIA", L"SCANDINAVIA", L"SLOVAKIA",
    L"SLOVENIA", L"SOUTH_AMERICA", L"SPAIN", L"SWEDEN", L"SWITZERLAND", L"THAILAND", L"TURKEY",
    L"USA", L"WESTERN_EUROPE"};

// Keys of the localized-name table, ids from 500 in order, 523 left out.
const wchar_t* const kLocalizedKeys[] = {
    L"AUSTRALIA", L"AUSTRIA", L"AZERBAIJAN", L"BALTIC", L"BELGIUM", L"BRAZIL", L"BULGARIA",
    L"CANADA", L"CENTRAL_AMERICA", L"CENTRAL_EUROPE", L"CROATIA", L"CYRILLIC", L"CZECH",
    L"DENMARK", L"ESTONIA", L"FINLAND", L"FRANCE", L"GERMANY", L"GREAT_BRITAIN", L"GREECE",
    L"HUNGARY", L"IRELAND", L"ITALY", L"LIECHTENSTEIN", L"LITHUANIA", L"LUXEMBOURG",
    L"NETHERLANDS", L"NEW_ZEALAND", L"NORWAY", L"POLAND", L"PORTUGAL", L"ROMANIA", L"RUSSIA",
    L"SCANDINAVIA", L"SLOVAKIA", L"SLOVENIA", L"SOUTH_AFRICA", L"SOUTH_AMERICA",
    L"SOUTH_AMERICA_SPANISH", L"SPAIN", L"SWEDEN", L"SWITZERLAND", L"TURKEY", L"USA",
    L"WESTERN_EUROPE", L"AFRIKAANS", L"ALBANIAN", L"AZERBAIJANI_LATIN", L"BASQUE",
    L"BOSNIAN_LATIN", L"BULGARIAN", L"CATALAN", L"CROATIAN", L"CZECH_LANGUAGE", L"DANISH",
    L"DUTCH", L"ENGLISH", L"ESTONIAN", L"FAROESE", L"FINNISH", L"FRENCH", L"FRISIAN", L"GERMAN",
    L"GREEK", L"GUARANI", L"HANI", L"HUNGARIAN", L"ICELANDIC", L"INDONESIAN", L"IRISH",
    L"ITALIAN", L"KIRUNDI", L"LATIN", L"LATVIAN", L"LITHUANIAN", L"LUXEMBOURGISH", L"MALAY",
    L"NORWEGIAN", L"POLISH", L"PORTUGUESE", L"QUECHUA", L"RHAETO_ROMANIC", L"ROMANIAN",
    L"RUSSIAN", L"RWANDA", L"SERBIAN_LATIN", L"SHONA", L"SLOVAK", L"SLOVENIAN", L"SOMALI",
    L"SORBIAN", L"SPANISH", L"SWAHILI", L"SWEDISH", L"TURKISH", L"WOLOF", L"XHOSA", L"ZULU"};

// The one id that the localized-name table skips.
constexpr unsigned int kSkippedLocalizedId = 523;
constexpr unsigned int kFirstLocalizedId = 500;

// Display texts that do not follow the title-case rule.
const std::map<unsigned int, const wchar_t*> kExceptions = {
    {470, L"Malaysia"},   {485, L"USA"},      {539, L"South America (Spanish)"},
    {544, L"USA"},        {548, L"Azerbaijani"}, {550, L"Bosnian"},
    {554, L"Czech"},      {582, L"Rhaeto-Romanic"}, {586, L"Serbian"}};

std::wstring TitleCase(const wchar_t* key) {
  std::wstring text;
  bool wordStart = true;
  for (const wchar_t* p = key; *p != L'\0'; ++p) {
    if (*p == L'_') {
      text += L' ';
      wordStart = true;
      continue;
    }
    text += wordStart ? *p : static_cast<wchar_t>(std::towlower(*p));
    wordStart = false;
  }
  return text;
}

struct Table {
  std::vector<LocalizedNameRow> localizedRows;
  std::vector<std::wstring> texts;  // storage of the built texts
  std::vector<ResString> strings;
  ResMgr manager;

  void AddBuilt(unsigned int id, const wchar_t* key) {
    const auto exception = kExceptions.find(id);
    texts.push_back(exception != kExceptions.end() ? std::wstring(exception->second) : TitleCase(key));
    builtIds.push_back(id);
  }
  std::vector<unsigned int> builtIds;

  Table() {
    texts.reserve(std::size(kLanguageKeys) * 2 + std::size(kLocalizedKeys));
    for (size_t i = 0; i < std::size(kLanguageKeys); ++i) {
      const unsigned int id = RecoStarText::kFirstLanguage + static_cast<unsigned int>(i);
      texts.push_back(kLanguageKeys[i]);
      builtIds.push_back(id);
      AddBuilt(id + RecoStarText::kLanguageDisplayOffset, kLanguageKeys[i]);
    }
    unsigned int id = kFirstLocalizedId;
    for (const wchar_t* key : kLocalizedKeys) {
      if (id == kSkippedLocalizedId) ++id;
      localizedRows.push_back(LocalizedNameRow{key, id});
      AddBuilt(id, key);
      ++id;
    }
    for (const ResString& fixed : kFixedStrings) strings.push_back(fixed);
    for (size_t i = 0; i < texts.size(); ++i) strings.push_back(ResString{builtIds[i], texts[i].c_str()});
    HMODULE module = tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&RecoStarResources));
    if (module == nullptr) module = this;
    ResMgr::RegisterStringTable(module, strings.data(), strings.size());
    manager.Init(module, false);
  }
};

Table& GetTable() {
  static Table* table = new Table();  // lives until the process ends
  return *table;
}

}  // namespace

const ResMgr& RecoStarResources() { return GetTable().manager; }

std::wstring RecoStarString(unsigned int id) { return RecoStarResources().GetString(id); }

std::wstring RecoStarString(unsigned int id, const std::wstring& first, const std::wstring& second,
                            const std::wstring& third) {
  return RecoStarResources().GetString(id, first.c_str(), second.c_str(), third.c_str());
}

const LocalizedNameRow* LocalizedNameRows(size_t& count) {
  Table& table = GetTable();
  count = table.localizedRows.size();
  return table.localizedRows.data();
}

}  // namespace Tarn
