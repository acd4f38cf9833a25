// The names of the address evaluator's data folder inside the project: the
// folder "\Data\AddressEvaluator.NNN" (NNN at least three digits) and its
// four files. Paths read from a definition stream name files that an import
// deletes and a folder it removes, so they are accepted only in exactly the
// form CreateLocalNames writes them.
#pragma once

#include <string>

namespace Tarn::addreval {

inline constexpr const wchar_t* kDataFolderPrefix = L"\\Data\\AddressEvaluator.";
inline constexpr const wchar_t* kIndexFileName = L"\\Grell.tk";
inline constexpr const wchar_t* kProcessedDBFileName = L"\\ProcessedDB.txt";
inline constexpr const wchar_t* kZipMapFileName = L"\\ZipMap.mp";
inline constexpr const wchar_t* kCityMapFileName = L"\\CityMap.mp";

// "\Data\AddressEvaluator." and the number written with "%03d".
std::wstring DataFolderRelFor(int number);
// True when folder is "\Data\AddressEvaluator." followed by 3 to 9 digits.
bool IsDataFolderRel(const std::wstring& folder);
// True when the four relative file names are all empty, or all name their
// fixed files in one data folder; folder then receives that folder (empty
// for none).
bool CheckDataFiles(const std::wstring& index, const std::wstring& processed, const std::wstring& zipMap,
                    const std::wstring& cityMap, std::wstring& folder);

}  // namespace Tarn::addreval
