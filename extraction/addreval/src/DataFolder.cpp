// The data folder's names (see internal/DataFolder.h).
#include "internal/DataFolder.h"

#include <cwchar>

namespace Tarn::addreval {

// Names the numbered data folders and recognises paths that lie in one. The import tries
// DataFolderRelFor with rising numbers until a name is free. Before it deletes the previous
// folder, CheckDataFiles must confirm that all four stored paths belong to it.
std::wstring DataFolderRelFor(int number) {
  wchar_t digits[16];
  std::swprintf(digits, 16, L"%03d", number);
  return std::wstring(kDataFolderPrefix) + digits;
}

bool IsDataFolderRel(const std::wstring& folder) {
  const std::wstring prefix = kDataFolderPrefix;
  // Allows 3 to 9 digits, since the number is padded but not cut: 7 gives "007", 1000 gives
  // "1000".
  if (folder.size() < prefix.size() + 3 || folder.size() > prefix.size() + 9) return false;
  if (folder.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < folder.size(); ++i) {
    if (folder[i] < L'0' || folder[i] > L'9') return false;
  }
  return true;
}

bool CheckDataFiles(const std::wstring& index, const std::wstring& processed, const std::wstring& zipMap,
                    const std::wstring& cityMap, std::wstring& folder) {
  folder.clear();
  // No paths at all is valid too, with folder left empty.
  if (index.empty() && processed.empty() && zipMap.empty() && cityMap.empty()) return true;
  const std::wstring name = kIndexFileName;
  if (index.size() <= name.size() || index.compare(index.size() - name.size(), name.size(), name) != 0) return false;
  const std::wstring candidate = index.substr(0, index.size() - name.size());
  if (!IsDataFolderRel(candidate)) return false;
  if (processed != candidate + kProcessedDBFileName || zipMap != candidate + kZipMapFileName ||
      cityMap != candidate + kCityMapFileName) {
    return false;
  }
  folder = candidate;
  return true;
}

}  // namespace Tarn::addreval
