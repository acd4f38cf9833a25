// The RecoStar component's string table: constant data, registered with the
// host's resource manager on first use and removed again when the library
// is unloaded (ReleaseRecoStarResources), so that nothing here runs before
// or after the library's own objects exist.
#include "internal/Resources.h"

#include <iterator>
#include <mutex>

#include "tarn/ResMgr.h"
#include "tarn/platform/Module.h"

namespace Tarn {
namespace {

// The ids are not in ascending order (523 stands before 400), so a lookup must not assume a sorted
// table. A language key and its display name are 50 apart, as in 412 GERMANY and 462 Germany, and
// the two can differ: 420 MALAY is shown as Malaysia (470). The %s marks are filled from the
// arguments of RecoStarString in sequence, so a reworded text has to keep their number and order:
// 116 takes the profile name, 119 takes the profile name, the value and the engine's message.
constexpr ResString kStrings[] = {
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
    // Language keys (400 to 436) and their display names (450 to 486).
    {400, L"AUSTRIA"},
    {401, L"AZERBAIJAN"},
    {402, L"BELGIUM"},
    {403, L"CANADA"},
    {404, L"CENTRAL_EUROPE"},
    {405, L"CHINA"},
    {406, L"CROATIA"},
    {407, L"CZECH"},
    {408, L"DENMARK"},
    {409, L"ESTONIA"},
    {410, L"FINLAND"},
    {411, L"FRANCE"},
    {412, L"GERMANY"},
    {413, L"GREAT_BRITAIN"},
    {414, L"GREECE"},
    {415, L"HUNGARY"},
    {416, L"IRELAND"},
    {417, L"ITALY"},
    {418, L"JAPAN"},
    {419, L"LITHUANIA"},
    {420, L"MALAY"},
    {421, L"NETHERLANDS"},
    {422, L"NORWAY"},
    {423, L"POLAND"},
    {424, L"PORTUGAL"},
    {425, L"RUSSIA"},
    {426, L"SCANDINAVIA"},
    {427, L"SLOVAKIA"},
    {428, L"SLOVENIA"},
    {429, L"SOUTH_AMERICA"},
    {430, L"SPAIN"},
    {431, L"SWEDEN"},
    {432, L"SWITZERLAND"},
    {433, L"THAILAND"},
    {434, L"TURKEY"},
    {435, L"USA"},
    {436, L"WESTERN_EUROPE"},
    {450, L"Austria"},
    {451, L"Azerbaijan"},
    {452, L"Belgium"},
    {453, L"Canada"},
    {454, L"Central Europe"},
    {455, L"China"},
    {456, L"Croatia"},
    {457, L"Czech"},
    {458, L"Denmark"},
    {459, L"Estonia"},
    {460, L"Finland"},
    {461, L"France"},
    {462, L"Germany"},
    {463, L"Great Britain"},
    {464, L"Greece"},
    {465, L"Hungary"},
    {466, L"Ireland"},
    {467, L"Italy"},
    {468, L"Japan"},
    {469, L"Lithuania"},
    {470, L"Malaysia"},
    {471, L"Netherlands"},
    {472, L"Norway"},
    {473, L"Poland"},
    {474, L"Portugal"},
    {475, L"Russia"},
    {476, L"Scandinavia"},
    {477, L"Slovakia"},
    {478, L"Slovenia"},
    {479, L"South America"},
    {480, L"Spain"},
    {481, L"Sweden"},
    {482, L"Switzerland"},
    {483, L"Thailand"},
    {484, L"Turkey"},
    {485, L"USA"},
    {486, L"Western Europe"},
    // Localized names (500 to 598; 523 is the fixed "Japan").
    {500, L"Australia"},
    {501, L"Austria"},
    {502, L"Azerbaijan"},
    {503, L"Baltic"},
    {504, L"Belgium"},
    {505, L"Brazil"},
    {506, L"Bulgaria"},
    {507, L"Canada"},
    {508, L"Central America"},
    {509, L"Central Europe"},
    {510, L"Croatia"},
    {511, L"Cyrillic"},
    {512, L"Czech"},
    {513, L"Denmark"},
    {514, L"Estonia"},
    {515, L"Finland"},
    {516, L"France"},
    {517, L"Germany"},
    {518, L"Great Britain"},
    {519, L"Greece"},
    {520, L"Hungary"},
    {521, L"Ireland"},
    {522, L"Italy"},
    {524, L"Liechtenstein"},
    {525, L"Lithuania"},
    {526, L"Luxembourg"},
    {527, L"Netherlands"},
    {528, L"New Zealand"},
    {529, L"Norway"},
    {530, L"Poland"},
    {531, L"Portugal"},
    {532, L"Romania"},
    {533, L"Russia"},
    {534, L"Scandinavia"},
    {535, L"Slovakia"},
    {536, L"Slovenia"},
    {537, L"South Africa"},
    {538, L"South America"},
    {539, L"South America (Spanish)"},
    {540, L"Spain"},
    {541, L"Sweden"},
    {542, L"Switzerland"},
    {543, L"Turkey"},
    {544, L"USA"},
    {545, L"Western Europe"},
    {546, L"Afrikaans"},
    {547, L"Albanian"},
    {548, L"Azerbaijani"},
    {549, L"Basque"},
    {550, L"Bosnian"},
    {551, L"Bulgarian"},
    {552, L"Catalan"},
    {553, L"Croatian"},
    {554, L"Czech"},
    {555, L"Danish"},
    {556, L"Dutch"},
    {557, L"English"},
    {558, L"Estonian"},
    {559, L"Faroese"},
    {560, L"Finnish"},
    {561, L"French"},
    {562, L"Frisian"},
    {563, L"German"},
    {564, L"Greek"},
    {565, L"Guarani"},
    {566, L"Hani"},
    {567, L"Hungarian"},
    {568, L"Icelandic"},
    {569, L"Indonesian"},
    {570, L"Irish"},
    {571, L"Italian"},
    {572, L"Kirundi"},
    {573, L"Latin"},
    {574, L"Latvian"},
    {575, L"Lithuanian"},
    {576, L"Luxembourgish"},
    {577, L"Malay"},
    {578, L"Norwegian"},
    {579, L"Polish"},
    {580, L"Portuguese"},
    {581, L"Quechua"},
    {582, L"Rhaeto-Romanic"},
    {583, L"Romanian"},
    {584, L"Russian"},
    {585, L"Rwanda"},
    {586, L"Serbian"},
    {587, L"Shona"},
    {588, L"Slovak"},
    {589, L"Slovenian"},
    {590, L"Somali"},
    {591, L"Sorbian"},
    {592, L"Spanish"},
    {593, L"Swahili"},
    {594, L"Swedish"},
    {595, L"Turkish"},
    {596, L"Wolof"},
    {597, L"Xhosa"},
    {598, L"Zulu"},
};

// The localized-name table: key and string id, in row order.
constexpr LocalizedNameRow kLocalizedRows[] = {
    {L"AUSTRALIA", 500}, {L"AUSTRIA", 501}, {L"AZERBAIJAN", 502}, {L"BALTIC", 503}, {L"BELGIUM", 504},
    {L"BRAZIL", 505}, {L"BULGARIA", 506}, {L"CANADA", 507}, {L"CENTRAL_AMERICA", 508},
    {L"CENTRAL_EUROPE", 509}, {L"CROATIA", 510}, {L"CYRILLIC", 511}, {L"CZECH", 512}, {L"DENMARK", 513},
    {L"ESTONIA", 514}, {L"FINLAND", 515}, {L"FRANCE", 516}, {L"GERMANY", 517}, {L"GREAT_BRITAIN", 518},
    {L"GREECE", 519}, {L"HUNGARY", 520}, {L"IRELAND", 521}, {L"ITALY", 522}, {L"LIECHTENSTEIN", 524},
    {L"LITHUANIA", 525}, {L"LUXEMBOURG", 526}, {L"NETHERLANDS", 527}, {L"NEW_ZEALAND", 528},
    {L"NORWAY", 529}, {L"POLAND", 530}, {L"PORTUGAL", 531}, {L"ROMANIA", 532}, {L"RUSSIA", 533},
    {L"SCANDINAVIA", 534}, {L"SLOVAKIA", 535}, {L"SLOVENIA", 536}, {L"SOUTH_AFRICA", 537},
    {L"SOUTH_AMERICA", 538}, {L"SOUTH_AMERICA_SPANISH", 539}, {L"SPAIN", 540}, {L"SWEDEN", 541},
    {L"SWITZERLAND", 542}, {L"TURKEY", 543}, {L"USA", 544}, {L"WESTERN_EUROPE", 545}, {L"AFRIKAANS", 546},
    {L"ALBANIAN", 547}, {L"AZERBAIJANI_LATIN", 548}, {L"BASQUE", 549}, {L"BOSNIAN_LATIN", 550},
    {L"BULGARIAN", 551}, {L"CATALAN", 552}, {L"CROATIAN", 553}, {L"CZECH_LANGUAGE", 554}, {L"DANISH", 555},
    {L"DUTCH", 556}, {L"ENGLISH", 557}, {L"ESTONIAN", 558}, {L"FAROESE", 559}, {L"FINNISH", 560},
    {L"FRENCH", 561}, {L"FRISIAN", 562}, {L"GERMAN", 563}, {L"GREEK", 564}, {L"GUARANI", 565},
    {L"HANI", 566}, {L"HUNGARIAN", 567}, {L"ICELANDIC", 568}, {L"INDONESIAN", 569}, {L"IRISH", 570},
    {L"ITALIAN", 571}, {L"KIRUNDI", 572}, {L"LATIN", 573}, {L"LATVIAN", 574}, {L"LITHUANIAN", 575},
    {L"LUXEMBOURGISH", 576}, {L"MALAY", 577}, {L"NORWEGIAN", 578}, {L"POLISH", 579}, {L"PORTUGUESE", 580},
    {L"QUECHUA", 581}, {L"RHAETO_ROMANIC", 582}, {L"ROMANIAN", 583}, {L"RUSSIAN", 584}, {L"RWANDA", 585},
    {L"SERBIAN_LATIN", 586}, {L"SHONA", 587}, {L"SLOVAK", 588}, {L"SLOVENIAN", 589}, {L"SOMALI", 590},
    {L"SORBIAN", 591}, {L"SPANISH", 592}, {L"SWAHILI", 593}, {L"SWEDISH", 594}, {L"TURKISH", 595},
    {L"WOLOF", 596}, {L"XHOSA", 597}, {L"ZULU", 598},
};
// The ids 500 to 598 are 99 numbers, and 523 has no row here, which leaves 98. A row added or lost
// stops the build until the number is adjusted; a wrong id in a row is not noticed by this check.
static_assert(std::size(kLocalizedRows) == 98);

// The module under which the table is registered, null while it is not.
// Constant-initialised, so that the detach step can read them whatever the
// order in which the library's objects are destroyed.
constinit std::mutex g_registrationMutex;
// Serves both as the "is registered" flag and as the key needed to unregister. It is read and
// written under g_registrationMutex, and it must not stay null after a registration, or the table
// would be registered a second time and never removed.
constinit HMODULE g_registeredModule = nullptr;

// The manager is built on the first call and not when the library is loaded. RecoStarResources
// calls this with the mutex held. ReleaseRecoStarResources does not call it, so releasing neither
// creates a manager nor touches one that has already been destroyed.
ResMgr& Manager() {
  static ResMgr manager;
  return manager;
}

}  // namespace

// The way in for string lookups: the first call registers the table and sets up the manager, and
// later calls just return the manager. After a release the next call registers the table again.
// The lock covers the registration and ends with the return, so the lookup itself runs outside it.
const ResMgr& RecoStarResources() {
  // Two threads asking for their first string at the same time would otherwise both see a null
  // module and both register the table.
  std::lock_guard<std::mutex> lock(g_registrationMutex);
  ResMgr& manager = Manager();
  if (g_registeredModule == nullptr) {
    // The address of this very function leads to the module that contains this code, which need
    // not be the host's executable.
    HMODULE module = tarn::platform::ModuleOfAddress(reinterpret_cast<const void*>(&RecoStarResources));
    // If no module is found, the address of the table serves as the key. It is not null and no
    // other object shares it. A null key would look like "not registered", so each call would
    // register again and the release step would do nothing.
    if (module == nullptr) module = const_cast<ResString*>(kStrings);
    // The count comes from the array itself, so new strings need no second change here. The table
    // is registered before the manager is initialised with the same module.
    ResMgr::RegisterStringTable(module, kStrings, std::size(kStrings));
    manager.Init(module, false);
    // Set after both steps have succeeded: if one of them throws, the variable stays null and the
    // next call starts over.
    g_registeredModule = module;
  }
  return manager;
}

// Takes the table back from the host's resource manager, for the time when the library is unloaded
// and the constant data goes with it. It may be called twice or without any earlier lookup; both
// cases end at the null test.
void ReleaseRecoStarResources() {
  std::lock_guard<std::mutex> lock(g_registrationMutex);
  if (g_registeredModule == nullptr) return;
  // Has to be the same key that was registered, including the table address used as a fallback,
  // which is why the stored value is used and the module is not looked up again.
  ResMgr::UnregisterStringTable(g_registeredModule);
  // Makes a second release harmless and lets a later lookup register the table anew.
  g_registeredModule = nullptr;
}

// For texts without placeholders. A lookup through this function may be the one that triggers the
// registration, so callers need no setup step.
std::wstring RecoStarString(unsigned int id) { return RecoStarResources().GetString(id); }

// For texts with up to three %s marks, filled in the order first, second, third. The three are
// passed on whatever the text uses, so a text with one mark, such as 116, shows just the first.
std::wstring RecoStarString(unsigned int id, const std::wstring& first, const std::wstring& second,
                            const std::wstring& third) {
  // The pointers belong to the caller's strings, which outlive this call; the result is returned
  // as a string of its own.
  return RecoStarResources().GetString(id, first.c_str(), second.c_str(), third.c_str());
}

// Hands out the constant table itself, so the caller must not free it, and the pointer stays
// usable as long as the library is loaded. The count is in rows (98), not bytes. As 523 is left
// out, a row's position is not simply its id minus 500: LIECHTENSTEIN has id 524 and index 23.
const LocalizedNameRow* LocalizedNameRows(size_t& count) {
  count = std::size(kLocalizedRows);
  return kLocalizedRows;
}

}  // namespace Tarn
