/*
 * Maps a dictionary name from a profile to a file path for the engine, and carries the bytes of
 * that file inside the profile as encoded text. SetName settles the extension, GetSourceFilePath
 * joins folder, base name and extension, and GetFilePath chooses between the source itself and a
 * copy in the data folder. Content goes from the source into m_content, from there into the XML
 * and back, and finally into the copy, so a profile can supply a dictionary whose source is
 * absent. Name, extension, times and content must therefore be in place before GetFilePath runs.
 */
#include "tarn/RecoStarDictionary.h"

#include <filesystem>
#include <system_error>

#include "internal/DictionaryCodec.h"
#include "internal/FileSearch.h"
#include "internal/TextUtil.h"
#include "tarn/Exceptions.h"
#include "tarn/RecogTools.h"
#include "tarn/XmlNode.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Path.h"

namespace Tarn {
namespace {

using recostar::EqualNoCase;

constexpr wchar_t kEngineDictionaryFolder[] = L"\\Zelkor\\RecoStar50\\Dict\\";
constexpr wchar_t kHexExtension[] = L".hex";
constexpr wchar_t kHexInfix[] = L".hex.";

const wchar_t kElement[] = L"Dictionary";
const wchar_t kAttrName[] = L"Name";
const wchar_t kAttrExtension[] = L"Extension";
const wchar_t kAttrCreationLow[] = L"CreationLow";
const wchar_t kAttrCreationHigh[] = L"CreationHigh";
const wchar_t kAttrLastAccessLow[] = L"LastAccessLow";
const wchar_t kAttrLastAccessHigh[] = L"LastAccessHigh";
const wchar_t kAttrLastWriteLow[] = L"LastWriteLow";
const wchar_t kAttrLastWriteHigh[] = L"LastWriteHigh";
const wchar_t kContent[] = L"Content";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// XML holds signed 32-bit numbers, so the 64-bit time is split into halves and each is stored by
// its bit pattern. A low half of 0xFFFFFFFF is saved as -1, and the cast in LoadTime turns it back
// into 4294967295.
void SaveTime(XmlNode* node, const wchar_t* low, const wchar_t* high, const FILETIME& time) {
  node->AddPropertyLong(low, static_cast<int32_t>(time.dwLowDateTime));
  node->AddPropertyLong(high, static_cast<int32_t>(time.dwHighDateTime));
}

FILETIME LoadTime(XmlNode* node, const wchar_t* low, const wchar_t* high) {
  FILETIME time;
  // A missing property reads as 0, so a profile without times gives zero times and no error.
  time.dwLowDateTime = static_cast<DWORD>(node->GetPropertyLong(low, 0));
  time.dwHighDateTime = static_cast<DWORD>(node->GetPropertyLong(high, 0));
  return time;
}

// An extension as a profile may name it: empty, or "." and a bare name.
bool IsBareExtension(const std::wstring& extension) {
  return extension.empty() ||
         (extension[0] == L'.' && RecoStarDictionary::IsBareFileName(extension));
}

// Sources are read only when they are regular files: a name from a profile
// may point at a device or a pipe, whose reading would never end.
bool IsRegularFile(const std::wstring& path) {
  // The overload with an error code does not throw: a missing or unreachable path simply counts as
  // not regular.
  std::error_code error;
  return std::filesystem::is_regular_file(tarn::platform::ToNativePath(path), error);
}

}  // namespace

// Cuts at the last separator and drops it: "D:\Lists\names.txt" gives "D:\Lists", a bare
// "names.txt" gives an empty string, and a path ending in a separator only loses that separator.
std::wstring GetDirectoryName(std::wstring path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

RecoStarDictionary::RecoStarDictionary() { Initialize(); }

RecoStarDictionary::RecoStarDictionary(const std::wstring& name) {
  Initialize();
  SetName(name);
}

void RecoStarDictionary::Initialize() {
  m_name.clear();
  m_extension.clear();
  m_creation = FILETIME{};
  m_lastAccess = FILETIME{};
  m_lastWrite = FILETIME{};
  m_content.clear();
}

void RecoStarDictionary::SetName(std::wstring name) {
  m_name = std::move(name);
  // The extension is kept apart from m_name, because the search below may replace it while the
  // name stays as given.
  m_extension = GetExtension(m_name);
  // A name without a usable extension takes that of the first file with the same base name in the
  // source folder. With "names.txt" on disk, both "names" and "names.hex" end up with ".txt". When
  // nothing is found, the extension stays as it was.
  if (m_extension == kHexExtension || m_extension.empty()) {
    std::vector<std::wstring> files;
    GetFiles(GetSourcePathWithoutExtension() + L".*", files, kHexExtension);
    if (!files.empty()) m_extension = GetExtension(files.front());
  }
}

// Path helpers --------------------------------------------------------------

std::wstring RecoStarDictionary::GetFileName(std::wstring path) {
  // The colon also ends a folder part, so "C:names.txt" gives "names.txt".
  const size_t cut = path.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring RecoStarDictionary::GetFileNameWithoutExtension(std::wstring path) {
  std::wstring name = GetFileName(std::move(path));
  // Only the last dot counts: "a.b.txt" gives "a.b", and ".txt" gives an empty name, which
  // GetFilePath later refuses.
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring RecoStarDictionary::GetExtension(std::wstring path) {
  // Scans from the end and gives up at the first separator, so a dot in a folder name is not taken
  // for an extension: "a.b\c" has none. For "names.txt" the dot is met at i = 6 and substr(5)
  // returns ".txt". A trailing dot counts as no extension.
  for (size_t i = path.size(); i > 0; --i) {
    const wchar_t c = path[i - 1];
    if (IsSeparator(c) || c == L':') return std::wstring();
    if (c == L'.') return i == path.size() ? std::wstring() : path.substr(i - 1);
  }
  return std::wstring();
}

bool RecoStarDictionary::IsPathRooted(std::wstring path) {
  if (!path.empty() && IsSeparator(path[0])) return true;
  // A drive prefix alone is enough, so "C:x" counts as rooted as well.
  return path.size() >= 2 && path[1] == L':';
}

std::wstring RecoStarDictionary::PathCombineW(std::wstring first, std::wstring second) {
  if (second.empty()) return first;
  if (first.empty()) return second;
  // A rooted second part replaces the first, so only a relative second part stays below the first
  // folder.
  if (IsPathRooted(second)) return second;
  const wchar_t last = first.back();
  if (IsSeparator(last) || last == L':') return first + second;
  return first + L"\\" + second;
}

void RecoStarDictionary::GetFiles(std::wstring pattern, std::vector<std::wstring>& files,
                                  std::wstring excludedExtension) {
  // Results are bare file names without their folder, appended to whatever the caller's vector
  // already holds.
  for (const recostar::FoundFile& found : recostar::FindFiles(pattern)) {
    if (found.isFolder || found.name == L"." || found.name == L"..") continue;
    // Names with ".hex." in the middle, such as "names.hex.txt", are left out even when no
    // extension is excluded.
    if (found.name.find(kHexInfix) != std::wstring::npos) continue;
    if (!excludedExtension.empty() && EqualNoCase(GetExtension(found.name), excludedExtension)) continue;
    files.push_back(found.name);
  }
}

// Guards the name of the one file that is written. Without separators, a colon or "..", joining it
// to the data folder cannot lead out of that folder. Control characters are refused too.
bool RecoStarDictionary::IsBareFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (IsSeparator(c) || c == L':' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Folders -------------------------------------------------------------------

std::wstring RecoStarDictionary::GetDictionaryDirectory() {
  return tarn::platform::GetEnv(L"CommonProgramFiles").value_or(std::wstring()) +
         kEngineDictionaryFolder;
}

std::wstring RecoStarDictionary::GetDataDirectory() {
  std::wstring folder;
  // An open project keeps its copies beside itself: a project file in "C:\Proj" gives
  // "C:\Proj\Data\Dict". Without a project, the "Zelkor" folder under the common application data
  // takes the place of the project folder.
  const std::wstring project = RecogCache::GetProjectFilePath();
  if (!project.empty()) {
    folder = GetDirectoryName(project);
  } else {
    wchar_t buffer[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK) {
      throw BaseException(ErrorId::kNotSupported, L"SHGetFolderPath failed.");
    }
    folder = PathCombineW(buffer, L"Zelkor");
  }
  return PathCombineW(PathCombineW(folder, L"Data"), L"Dict");
}

std::wstring RecoStarDictionary::GetSourcePathWithoutExtension() {
  // A name without a folder refers to the engine's own dictionary folder.
  std::wstring folder = GetDirectoryName(m_name);
  if (folder.empty()) folder = GetDictionaryDirectory();
  return PathCombineW(folder, GetFileNameWithoutExtension(m_name));
}

std::wstring RecoStarDictionary::GetSourceFilePath() {
  return GetSourcePathWithoutExtension() + m_extension;
}

std::wstring RecoStarDictionary::GetFilePath() {
  if (m_name.empty()) return std::wstring();
  const std::wstring source = GetSourceFilePath();
  const bool sourceExists = IsRegularFile(source);
  // Runs before the choice below, so the content is refreshed from an existing source whether that
  // file is used in place or copied. Without a source, the content loaded from the profile stays
  // and feeds the copy.
  if (sourceExists) UpdateContent(source);
  // Both sides pass through GetDirectoryName, which also strips the trailing separator of the
  // engine folder, so the two compare equal. "D:\Lists\names.txt" is returned as it is, while
  // "names.txt" resolves to the engine folder and goes on to be copied.
  if (sourceExists &&
      !EqualNoCase(GetDirectoryName(source), GetDirectoryName(GetDictionaryDirectory()))) {
    return source;  // a dictionary of the user's own, read in place
  }
  // The engine reads a copy in the data folder; its name must stay there:
  // a bare file name and a bare extension, whatever folder the name gives.
  const std::wstring baseName = GetFileNameWithoutExtension(m_name);
  if (!IsBareFileName(baseName) || !IsBareExtension(m_extension)) return std::wstring();
  const std::wstring fileName = baseName + m_extension;
  const std::wstring folder = GetDataDirectory();
  if (!tarn::platform::FolderExists(folder)) tarn::platform::CreateFolders(folder);
  const std::wstring path = PathCombineW(folder, fileName);
  // Writes nothing when the content is empty, so the path returned does not prove that a file is
  // there.
  UpdateFile(path);
  return path;
}

// Content and file ----------------------------------------------------------

void RecoStarDictionary::UpdateContent(std::wstring path) {
  if (!IsRegularFile(path)) return;
  uint64_t size = 0;
  // The size is taken first so that the number of bytes read can be checked against it; a short
  // read must not replace good content.
  if (!tarn::platform::GetFileSize(path, size)) throw FileIOException(ErrorId::kDictionaryWrite, path);
  std::string bytes;
  // A file that cannot be read whole leaves the content as it was.
  if (!tarn::platform::ReadWholeFile(path, bytes) || bytes.size() != size) return;
  m_content = recostar::EncodeDictionaryContent(bytes);
}

void RecoStarDictionary::UpdateFile(std::wstring path) {
  if (m_content.empty()) return;
  const std::string bytes = recostar::DecodeDictionaryContent(m_content);
  if (!tarn::platform::WriteWholeFile(path, bytes)) throw FileIOException(ErrorId::kDictionaryWrite, path);
  // Must follow the write, since writing would otherwise set a new last-write time over the stored
  // one.
  SetFileTime(path);
}

void RecoStarDictionary::SetFileTime(std::wstring path) {
  // A path that does not exist is passed over without an error.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  tarn::platform::SetFileTimes(path, &m_creation, &m_lastAccess, &m_lastWrite);
}

// XML -------------------------------------------------------------------------

XmlNode* RecoStarDictionary::SaveToXmlNode() {
  // Refreshes the content so that the profile carries the current file. If the source is missing,
  // the content already held is saved again and does not get lost.
  UpdateContent(GetSourceFilePath());
  XmlNode* node = XmlNode::Create(kElement);
  node->AddProperty(kAttrName, m_name);
  node->AddProperty(kAttrExtension, m_extension);
  SaveTime(node, kAttrCreationLow, kAttrCreationHigh, m_creation);
  SaveTime(node, kAttrLastAccessLow, kAttrLastAccessHigh, m_lastAccess);
  SaveTime(node, kAttrLastWriteLow, kAttrLastWriteHigh, m_lastWrite);
  node->AddSubNodeText(kContent, m_content);
  return node;
}

bool RecoStarDictionary::LoadFromXmlNode(XmlNode* node) {
  if (node == nullptr) return false;
  // The name is kept as stored, folder included, so that a user's own file
  // is read in place and the next save keeps the folder. Names from a
  // profile are outside input all the same: a source file is only ever
  // read, and the one file written, with its times, is the copy in the data
  // folder, named by the bare file name and a bare extension (GetFilePath).
  m_name = node->GetPropertyText(kAttrName);
  m_extension = node->GetPropertyText(kAttrExtension);
  // An extension that is not bare, for instance one containing a separator, is dropped in favour
  // of the one in the name, because it becomes part of the paths built later.
  if (!IsBareExtension(m_extension)) m_extension = GetExtension(m_name);
  m_creation = LoadTime(node, kAttrCreationLow, kAttrCreationHigh);
  m_lastAccess = LoadTime(node, kAttrLastAccessLow, kAttrLastAccessHigh);
  m_lastWrite = LoadTime(node, kAttrLastWriteLow, kAttrLastWriteHigh);
  m_content = node->GetSubNodeText(kContent);
  if (m_name.empty()) return true;  // no name: no file
  // Called for its effects, with the path ignored: it refreshes the content from an existing
  // source and writes the copy where one is needed. It comes last because the copy takes its bytes
  // and times from the fields read above, and a failed write throws out of the load.
  GetFilePath();
  return true;
}

}  // namespace Tarn
