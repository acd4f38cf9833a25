/*
 * Lists the entries of a single folder whose names match a wildcard pattern, without entering
 * subfolders. FindFiles cuts the pattern at its last separator: the front part is taken literally
 * as the folder, and MatchesPattern applies the rest to each name. The result is sorted, because a
 * directory iterator promises no order.
 */
#include "internal/FileSearch.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace Tarn::recostar {
namespace {

size_t LastSeparator(const std::wstring& path) { return path.find_last_of(L"\\/"); }

bool SameLetter(wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); }

}  // namespace

// For "abcb" and "a*b" the star first covers nothing and "b" matches too early. Each failure then
// lets the star take one more character, until the last "b" matches at the end of the name.
bool MatchesPattern(const std::wstring& name, const std::wstring& pattern) {
  // Greedy matching with one back-track point for the last "*".
  size_t n = 0, p = 0, starP = std::wstring::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || (pattern[p] != L'*' && SameLetter(pattern[p], name[n])))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::wstring::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

std::vector<FoundFile> FindFiles(const std::wstring& pattern) {
  std::vector<FoundFile> found;
  const size_t cut = LastSeparator(pattern);
  const std::wstring folder = cut == std::wstring::npos ? L"." : pattern.substr(0, cut + 1);
  const std::wstring namePattern = cut == std::wstring::npos ? pattern : pattern.substr(cut + 1);
  std::error_code error;
  std::filesystem::directory_iterator it(tarn::platform::ToNativePath(folder), error);
  // A folder that can't be opened gives an empty result, not an exception.
  if (error) return found;
  for (const std::filesystem::directory_entry& entry : it) {
    const std::wstring name = tarn::platform::FromUtf8(entry.path().filename().string());
    if (!MatchesPattern(name, namePattern)) continue;
    std::error_code typeError;
    // With an error code passed, is_directory returns false on failure, so such an entry is still
    // listed, as a non-directory.
    found.push_back(FoundFile{name, entry.is_directory(typeError)});
  }
  std::sort(found.begin(), found.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return found;
}

}  // namespace Tarn::recostar
