// FolderCache: a Cache that keeps representations as files in one folder,
// one file per id ("%08X.rep", the representation's own Save stream).
// GetStringHash is the string hash of the base library (stringhash), so the
// id of a document's file name is the same in every process. Items are
// written whole to a temporary file and renamed, so a failed save never
// leaves a broken item.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Cache.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT FolderCache : public Cache {
 public:
  // A new cache with one reference; BaseException 5 without memory. The
  // folder is created by Open.
  static FolderCache* Create(const std::wstring& folder);

  bool Open() override;
  bool Close() override { return true; }
  bool Flush() override { return true; }
  // Removes every item file.
  bool DeleteFiles() override;
  bool GetModified() override { return m_modified; }
  bool Load(uint32_t id, Node* node) override;
  bool Save(uint32_t id, Node* node) override;
  bool ItemExists(uint32_t id) override;
  uint32_t GetStringHash(const std::wstring& text) override;
  int32_t GetDocumentCount() override;
  std::wstring GetLocation() const override { return m_folder; }
  std::wstring GetItemPath(uint32_t id) const;

 protected:
  explicit FolderCache(const std::wstring& folder) : m_folder(folder) {}
  ~FolderCache() override = default;

 private:
  std::wstring m_folder;
  bool m_modified = false;
};

}  // namespace Tarn
