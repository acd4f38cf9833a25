// The host's folder cache of representations (see FolderCache.h).
#include "tarn/FolderCache.h"

#include <new>
#include <sstream>

#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/Node.h"
#include "tarn/StringHash.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Format.h"

namespace Tarn {

namespace {

// 64 MiB. Load compares the size on disk with it before reading, so an oversized file is not
// brought into memory.
constexpr uint64_t kMaxItemBytes = 64ull << 20;

}  // namespace

FolderCache* FolderCache::Create(const std::wstring& folder) {
  FolderCache* cache = new (std::nothrow) FolderCache(folder);
  if (cache == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  cache->AddRefCount();
  return cache;
}

bool FolderCache::Open() { return CreateFolder(m_folder); }

// Eight upper-case hexadecimal digits, filled from the right with the lowest four bits first:
// 0x1A2B gives "00001A2B.rep". The fixed width keeps the names of different ids distinct.
std::wstring FolderCache::GetItemPath(uint32_t id) const {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring name(8, L'0');
  for (int i = 7; i >= 0; --i, id >>= 4) name[static_cast<size_t>(i)] = kDigits[id & 0xF];
  return m_folder + L"\\" + name + L".rep";
}

bool FolderCache::ItemExists(uint32_t id) { return TarnFileExists(GetItemPath(id)); }

// A missing, oversized, unreadable or malformed item gives false, so the caller can treat it as
// not cached. Exceptions other than BaseException pass through.
bool FolderCache::Load(uint32_t id, Node* node) {
  if (node == nullptr) return false;
  const std::wstring path = GetItemPath(id);
  uint64_t size = 0;
  std::string bytes;
  if (!tarn::platform::FileExists(path) || !tarn::platform::GetFileSize(path, size) || size > kMaxItemBytes ||
      !tarn::platform::ReadWholeFile(path, bytes)) {
    return false;
  }
  std::istringstream stream(bytes);
  try {
    return node->Load(&stream);
  } catch (const BaseException&) {
    return false;
  }
}

// Creates the folder if needed, so saving does not depend on an earlier Open.
bool FolderCache::Save(uint32_t id, Node* node) {
  if (node == nullptr || !CreateFolder(m_folder)) return false;
  // The node is written to memory first; if that fails, an item already stored under this id is
  // left untouched.
  std::ostringstream stream;
  try {
    if (!node->Save(&stream)) return false;
  } catch (const BaseException&) {
    return false;
  }
  const bool saved = tarn::platform::WriteWholeFile(GetItemPath(id), stream.str());
  // Once set, the flag survives later failed saves.
  m_modified = m_modified || saved;
  return saved;
}

uint32_t FolderCache::GetStringHash(const std::wstring& text) {
  stringhash hash;
  return hash.GetStringHashW(text);
}

bool FolderCache::DeleteFiles() {
  TarnFindData data;
  const intptr_t search = TarnFindFirst(m_folder + L"\\*.rep", data);
  // No folder or no matching file means there is nothing to delete, which is success.
  if (search == -1) return true;
  bool ok = true;
  do {
    // 0x10 marks a folder, which is skipped. The deletion stands before "&& ok" so that it still
    // runs after an earlier failure; the other way round, the first failure would end all further
    // deletions.
    if ((data.attributes & 0x10) == 0) ok = TarnDeleteFile(m_folder + L"\\" + data.name) && ok;
  } while (TarnFindNext(search, data));
  TarnFindClose(search);
  return ok;
}

// Counts the files on disk with the same filter as DeleteFiles, so items stored by another cache
// on the same folder are included.
int32_t FolderCache::GetDocumentCount() {
  TarnFindData data;
  const intptr_t search = TarnFindFirst(m_folder + L"\\*.rep", data);
  if (search == -1) return 0;
  int32_t count = 0;
  do {
    if ((data.attributes & 0x10) == 0) ++count;
  } while (TarnFindNext(search, data));
  TarnFindClose(search);
  return count;
}

}  // namespace Tarn
