// The load probe of CvnRecoStar2 (see tarn/testing/LoadProbe.h): through
// what the shipped library exports it registers both profile factories, as
// the host does, and asks for every display name, description, language and
// localized text of the component's tables; the load test then unloads the
// library and checks that the factories and texts are gone.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/RecogProfileFactoriesRecoStar.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/Recognizer.h"
#include "tarn/ZoneRecogProfileRecoStar.h"
#include "tarn/platform/Environment.h"
#include "tarn/testing/LoadProbe.h"

namespace {

using Tarn::PageRecogProfileRegistry;
using Tarn::ZoneRecogProfileRegistry;

// The engine's language keys with their display names, in list order.
const std::pair<const wchar_t*, const wchar_t*> kLanguages[] = {
    {L"AUSTRIA", L"Austria"}, {L"AZERBAIJAN", L"Azerbaijan"}, {L"BELGIUM", L"Belgium"}, {L"CANADA", L"Canada"},
    {L"CENTRAL_EUROPE", L"Central Europe"}, {L"CROATIA", L"Croatia"}, {L"CZECH", L"Czech"},
    {L"DENMARK", L"Denmark"}, {L"ESTONIA", L"Estonia"}, {L"FINLAND", L"Finland"}, {L"FRANCE", L"France"},
    {L"GERMANY", L"Germany"}, {L"GREAT_BRITAIN", L"Great Britain"}, {L"GREECE", L"Greece"},
    {L"HUNGARY", L"Hungary"}, {L"IRELAND", L"Ireland"}, {L"ITALY", L"Italy"}, {L"LITHUANIA", L"Lithuania"},
    {L"MALAY", L"Malaysia"}, {L"NETHERLANDS", L"Netherlands"}, {L"NORWAY", L"Norway"}, {L"POLAND", L"Poland"},
    {L"PORTUGAL", L"Portugal"}, {L"RUSSIA", L"Russia"}, {L"SCANDINAVIA", L"Scandinavia"},
    {L"SLOVAKIA", L"Slovakia"}, {L"SLOVENIA", L"Slovenia"}, {L"SOUTH_AMERICA", L"South America"},
    {L"SPAIN", L"Spain"}, {L"SWEDEN", L"Sweden"}, {L"SWITZERLAND", L"Switzerland"}, {L"THAILAND", L"Thailand"},
    {L"TURKEY", L"Turkey"}, {L"USA", L"USA"}, {L"WESTERN_EUROPE", L"Western Europe"},
};

// Every row of the localized-name table with its text.
const std::pair<const wchar_t*, const wchar_t*> kLocalized[] = {
    {L"AUSTRALIA", L"Australia"}, {L"AUSTRIA", L"Austria"}, {L"AZERBAIJAN", L"Azerbaijan"},
    {L"BALTIC", L"Baltic"}, {L"BELGIUM", L"Belgium"}, {L"BRAZIL", L"Brazil"}, {L"BULGARIA", L"Bulgaria"},
    {L"CANADA", L"Canada"}, {L"CENTRAL_AMERICA", L"Central America"}, {L"CENTRAL_EUROPE", L"Central Europe"},
    {L"CROATIA", L"Croatia"}, {L"CYRILLIC", L"Cyrillic"}, {L"CZECH", L"Czech"}, {L"DENMARK", L"Denmark"},
    {L"ESTONIA", L"Estonia"}, {L"FINLAND", L"Finland"}, {L"FRANCE", L"France"}, {L"GERMANY", L"Germany"},
    {L"GREAT_BRITAIN", L"Great Britain"}, {L"GREECE", L"Greece"}, {L"HUNGARY", L"Hungary"},
    {L"IRELAND", L"Ireland"}, {L"ITALY", L"Italy"}, {L"LIECHTENSTEIN", L"Liechtenstein"},
    {L"LITHUANIA", L"Lithuania"}, {L"LUXEMBOURG", L"Luxembourg"}, {L"NETHERLANDS", L"Netherlands"},
    {L"NEW_ZEALAND", L"New Zealand"}, {L"NORWAY", L"Norway"}, {L"POLAND", L"Poland"},
    {L"PORTUGAL", L"Portugal"}, {L"ROMANIA", L"Romania"}, {L"RUSSIA", L"Russia"},
    {L"SCANDINAVIA", L"Scandinavia"}, {L"SLOVAKIA", L"Slovakia"}, {L"SLOVENIA", L"Slovenia"},
    {L"SOUTH_AFRICA", L"South Africa"}, {L"SOUTH_AMERICA", L"South America"},
    {L"SOUTH_AMERICA_SPANISH", L"South America (Spanish)"}, {L"SPAIN", L"Spain"}, {L"SWEDEN", L"Sweden"},
    {L"SWITZERLAND", L"Switzerland"}, {L"TURKEY", L"Turkey"}, {L"USA", L"USA"},
    {L"WESTERN_EUROPE", L"Western Europe"}, {L"AFRIKAANS", L"Afrikaans"}, {L"ALBANIAN", L"Albanian"},
    {L"AZERBAIJANI_LATIN", L"Azerbaijani"}, {L"BASQUE", L"Basque"}, {L"BOSNIAN_LATIN", L"Bosnian"},
    {L"BULGARIAN", L"Bulgarian"}, {L"CATALAN", L"Catalan"}, {L"CROATIAN", L"Croatian"},
    {L"CZECH_LANGUAGE", L"Czech"}, {L"DANISH", L"Danish"}, {L"DUTCH", L"Dutch"}, {L"ENGLISH", L"English"},
    {L"ESTONIAN", L"Estonian"}, {L"FAROESE", L"Faroese"}, {L"FINNISH", L"Finnish"}, {L"FRENCH", L"French"},
    {L"FRISIAN", L"Frisian"}, {L"GERMAN", L"German"}, {L"GREEK", L"Greek"}, {L"GUARANI", L"Guarani"},
    {L"HANI", L"Hani"}, {L"HUNGARIAN", L"Hungarian"}, {L"ICELANDIC", L"Icelandic"},
    {L"INDONESIAN", L"Indonesian"}, {L"IRISH", L"Irish"}, {L"ITALIAN", L"Italian"}, {L"KIRUNDI", L"Kirundi"},
    {L"LATIN", L"Latin"}, {L"LATVIAN", L"Latvian"}, {L"LITHUANIAN", L"Lithuanian"},
    {L"LUXEMBOURGISH", L"Luxembourgish"}, {L"MALAY", L"Malay"}, {L"NORWEGIAN", L"Norwegian"},
    {L"POLISH", L"Polish"}, {L"PORTUGUESE", L"Portuguese"}, {L"QUECHUA", L"Quechua"},
    {L"RHAETO_ROMANIC", L"Rhaeto-Romanic"}, {L"ROMANIAN", L"Romanian"}, {L"RUSSIAN", L"Russian"},
    {L"RWANDA", L"Rwanda"}, {L"SERBIAN_LATIN", L"Serbian"}, {L"SHONA", L"Shona"}, {L"SLOVAK", L"Slovak"},
    {L"SLOVENIAN", L"Slovenian"}, {L"SOMALI", L"Somali"}, {L"SORBIAN", L"Sorbian"}, {L"SPANISH", L"Spanish"},
    {L"SWAHILI", L"Swahili"}, {L"SWEDISH", L"Swedish"}, {L"TURKISH", L"Turkish"}, {L"WOLOF", L"Wolof"},
    {L"XHOSA", L"Xhosa"}, {L"ZULU", L"Zulu"},
};

// The image pre-processing names that have display texts of their own.
const wchar_t* const kIppNames[] = {
    L"Remove Dots, Lines", L"Remove Dots", L"Remove Lines, Punchholes", L"Remove Lines",
    L"Remove Shading, Dots, Lines, Punchholes", L"Remove Shading, Lines, Punchholes"};

// The report's labels are narrow strings while the tables hold wide ones.
std::string Utf8(const std::wstring& text) { return tarn::platform::ToUtf8(text); }

// Expects a profile whose languages nobody has changed, since the first check is for the default
// "USA". It then compares two separate tables, the language list by index and the localized names
// by key. They can differ for the same key: MALAY is "Malaysia" in the list but "Malay" as a
// localized name.
void CheckTables(tarn::testing::ProbeReport& report, Tarn::RecogProfileRecoStar& settings) {
  report.Equal(settings.GetLanguages(), std::wstring(L"USA"), "default language");
  report.Equal(settings.GetLanguageCount(), int32_t(std::size(kLanguages)), "language count");
  // Bounded by both counts, because a wrong count is only reported above and does not stop the
  // check. If the library had 36 languages, the loop would still end with the last row of
  // kLanguages instead of reading past it.
  for (int32_t i = 0; i < settings.GetLanguageCount() && i < int32_t(std::size(kLanguages)); ++i) {
    std::wstring key, display;
    settings.GetLanguageInfo(i, key, display);
    // The key is compared at its index, so a language that has moved within the list is reported
    // even if its texts are right.
    report.Equal(key, std::wstring(kLanguages[i].first), "language key " + std::to_string(i));
    report.Equal(display, std::wstring(kLanguages[i].second), "display name of " + Utf8(kLanguages[i].first));
  }
  for (const auto& [key, text] : kLocalized) {
    report.Equal(settings.GetCountryLocalized(key), std::wstring(text), "localized name of " + Utf8(key));
  }
  // A key that has no row must come back unchanged.
  report.Equal(settings.GetCountryLocalized(L"JAPAN"), std::wstring(L"JAPAN"), "a key without a row");
}

// The IPP list of a folder of the probe's own that holds the named files.
void CheckIppNames(tarn::testing::ProbeReport& report, Tarn::RecogProfileRecoStar& settings) {
  // Without TARN_BUILD_DIR the folder is made in the current directory.
  const char* base = std::getenv("TARN_BUILD_DIR");
  const std::filesystem::path common = std::filesystem::path(base != nullptr ? base : ".") / "load_probe_recostar";
  // The same layout below the common files folder that the engine's installation has; the profile
  // finds the names by way of CommonProgramFiles, which is redirected further down.
  const std::filesystem::path folder = common / "Zelkor" / "RecoStar50" / "IPP";
  // Leftovers of a run that was broken off would add to the IPP count checked below.
  std::filesystem::remove_all(common);
  std::filesystem::create_directories(folder);
  // Only the file names matter for the list, so a bare project element is enough as content. Each
  // stream is a temporary and closes at once, so the files exist before they are listed.
  for (const wchar_t* name : kIppNames) std::ofstream(folder / (Utf8(name) + ".ipp")) << "<_Project/>";
  // Read before the variable is overwritten, so that the value can be put back at the end.
  const std::optional<std::wstring> saved = tarn::platform::GetEnv(L"CommonProgramFiles");
  tarn::platform::SetEnv(L"CommonProgramFiles", tarn::platform::FromUtf8(common.string()));
  report.Equal(settings.GetIPPCount(), int32_t(std::size(kIppNames)), "IPP count");
  // The names are taken from the profile by index and not from kIppNames, so the check does not
  // depend on the order in which the folder is listed.
  for (int32_t i = 0; i < settings.GetIPPCount(); ++i) {
    std::wstring name, localized;
    settings.GetIPPInfo(i, name);
    settings.GetIPPInfoLocalized(i, localized);
    // For these names the display text equals the file name without its extension, so each one is
    // compared with itself and needs no second table.
    report.Equal(localized, name, "display text of IPP " + Utf8(name));
  }
  // Put back before the folder is removed, so that the variable does not go on pointing at a
  // folder that no longer exists.
  if (saved) tarn::platform::SetEnv(L"CommonProgramFiles", *saved);
  std::filesystem::remove_all(common);
}

// A template because page and zone recognizers are created as different types that offer the same
// calls. It takes over the caller's reference: the callers pass the result of CreateRecognizer
// straight in, and the Release at the end is the one that gives it back.
template <typename Recognizer>
void CheckRecognizer(tarn::testing::ProbeReport& report, Recognizer* recognizer, const std::wstring& classname,
                     const std::wstring& description) {
  report.Check(recognizer != nullptr, "no recognizer");
  // Check only reports, so a null recognizer needs this return before the calls below.
  if (recognizer == nullptr) return;
  report.Equal(recognizer->GetClassname(), classname, "recognizer class name");
  report.Equal(recognizer->GetDisplayname(), std::wstring(L"RecoStar 5.0"), "recognizer display name");
  report.Equal(recognizer->GetDescription(), description, "recognizer description");
  recognizer->Release();
}

}  // namespace

// Registers both factories, looks them up by class name and then works through profiles made by
// them, first page and then zone. The order matters: the class-wide texts must be read once before
// the first profile of their kind exists, to show that they are empty, and again afterwards, to
// show that they were filled. Every profile created here is released here.
TARN_LOAD_PROBE(report, library) {
  (void)library;  // reached through its exports, which the probe links
  // Both registrations come before the lookups below, which would otherwise find no factory under
  // these class names.
  Tarn::RegisterPageRecogProfileRecoStar();
  Tarn::RegisterZoneRecogProfileRecoStar();
  const Tarn::PageRecogProfileFactory* pages =
      PageRecogProfileRegistry::GetInstance().GetFactoryByClassname(L"RECOG_PAGE_OCR_RECOSTAR");
  const Tarn::ZoneRecogProfileFactory* zones =
      ZoneRecogProfileRegistry::GetInstance().GetFactoryByClassname(L"RECOG_ZONE_OCR_RECOSTAR");
  report.Check(pages != nullptr, "no page profile factory registered");
  report.Check(zones != nullptr, "no zone profile factory registered");
  // Everything that follows uses both pointers, and the checks above do not end the probe by
  // themselves.
  if (pages == nullptr || zones == nullptr) return;
  // Nothing builds the class-wide texts while the library loads.
  report.Equal(pages->GetDisplayname(), std::wstring(), "page display name before the first profile");
  // Has to stay ahead of the first CreateZoneRecogProfile call, after which the same description
  // is filled; it is checked again at the end of the probe.
  report.Equal(zones->GetDescription(), std::wstring(), "zone description before the first profile");

  // Creating this profile is what fills the page texts: the display name that was empty above is
  // expected as "RecoStar 5.0" from here on.
  Tarn::PageRecogProfile* page = pages->CreatePageRecogProfile(0);
  report.Equal(page->GetName(), std::wstring(L"RecoStar"), "predefined page profile");
  report.Equal(pages->GetDisplayname(), std::wstring(L"RecoStar 5.0"), "page display name");
  report.Equal(pages->GetDescription(), std::wstring(L"Page Recognizer RecoStar 5.0"), "page description");
  report.Equal(pages->GetDefaultCount(), 1, "page default count");
  // The factory returns the general profile type, while the tables need the RecoStar one. The cast
  // gives null for any other type, which is reported, and the checks that depend on it are left
  // out.
  auto* pageSettings = dynamic_cast<Tarn::PageRecogProfileRecoStar*>(page);
  report.Check(pageSettings != nullptr, "the page profile is no RecoStar profile");
  if (pageSettings != nullptr) {
    CheckTables(report, *pageSettings);
    // The IPP names are checked with the page profile only; the zone part below does not repeat
    // them.
    CheckIppNames(report, *pageSettings);
    CheckRecognizer(report, pageSettings->CreateRecognizer(), L"RECOG_PAGE_OCR_RECOSTAR",
                    L"Page Recognizer RecoStar 5.0");
  }
  // Stands outside the block above, so the profile is given back even if the cast failed.
  // pageSettings points to the same object and must not be used after this.
  page->Release();

  // In index order: profile 0 must be RS_HandAlphanum and profile 3 RS_MachineNum, so a swapped
  // pair is reported although all four names exist.
  const wchar_t* const zoneNames[] = {L"RS_HandAlphanum", L"RS_HandNum", L"RS_MachineAlphanum", L"RS_MachineNum"};
  report.Equal(zones->GetDefaultCount(), 4, "zone default count");
  for (int i = 0; i < 4; ++i) {
    Tarn::ZoneRecogProfile* zone = zones->CreateZoneRecogProfile(i);
    report.Equal(zone->GetName(), std::wstring(zoneNames[i]), "predefined zone profile " + std::to_string(i));
    auto* zoneSettings = dynamic_cast<Tarn::ZoneRecogProfileRecoStar*>(zone);
    report.Check(zoneSettings != nullptr, "the zone profile is no RecoStar profile");
    // The tables and the recognizer are checked on the first zone profile only; for the other
    // three, name and type are enough.
    if (zoneSettings != nullptr && i == 0) {
      CheckTables(report, *zoneSettings);
      CheckRecognizer(report, zoneSettings->CreateRecognizer(), L"RECOG_ZONE_OCR_RECOSTAR",
                      L"Zone Recognizer RecoStar 5.0");
    }
    zone->Release();
  }
  // Read after the loop, because creating the zone profiles is what fills these texts.
  report.Equal(zones->GetDisplayname(), std::wstring(L"RecoStar 5.0"), "zone display name");
  report.Equal(zones->GetDescription(), std::wstring(L"Zone Recognizer RecoStar 5.0"), "zone description");
  // The factories stay registered: the library's detach step removes them.
}
