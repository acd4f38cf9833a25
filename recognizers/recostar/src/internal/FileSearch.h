// Listing the entries of a folder that match a file-name pattern, as the
// component's file searches ask for them: the pattern is a Windows-style
// path whose last element may hold "*" (any run of characters) and "?" (one
// character), matched without regard to case as Windows matches. Entries come
// in the order of their names, so that searches are deterministic.
// Cost: one pass over the folder and a match per entry.
#pragma once

#include <string>
#include <vector>

namespace Tarn::recostar {

struct FoundFile {
  std::wstring name;  // the entry's name, without folder
  bool isFolder = false;
};

// Nothing when the folder is missing or unreadable.
std::vector<FoundFile> FindFiles(const std::wstring& pattern);

// Whether the name matches the pattern ("*", "?", other characters any case).
bool MatchesPattern(const std::wstring& name, const std::wstring& pattern);

}  // namespace Tarn::recostar
