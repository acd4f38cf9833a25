// Cache: a store of nodes by numeric id or by name. The base answers every
// query with failure or emptiness; a concrete cache overrides what it keeps.
// Release() deletes the cache when its count drops to 0 or below.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class Node;

class TARN_EXPORT Cache {
 public:
  Cache() = default;
  Cache(const Cache& other) : m_refCount(other.m_refCount) {}
  Cache& operator=(const Cache& other) {
    m_refCount = other.m_refCount;
    return *this;
  }

  virtual ~Cache();
  // Both return the new reference count.
  virtual int32_t Release();
  virtual int32_t AddRefCount();

  virtual bool Open() { return false; }
  virtual bool Close() { return false; }
  virtual bool Flush() { return false; }
  virtual bool DeleteFiles() { return false; }
  virtual bool GetModified() { return false; }
  virtual bool Load(uint32_t /*id*/, Node*) { return false; }
  virtual bool Load(const std::wstring& /*name*/, Node*) { return false; }
  virtual bool Save(uint32_t /*id*/, Node*) { return false; }
  virtual bool Save(const std::wstring& /*name*/, Node*) { return false; }
  virtual bool ItemExists(uint32_t /*id*/) { return false; }
  virtual bool ItemExists(const std::wstring& /*name*/) { return false; }
  virtual uint32_t GetStringHash(const std::wstring&) { return 0; }
  virtual int32_t GetDocumentCount() { return 0; }
  // The folder or file the cache keeps its items in.
  virtual std::wstring GetLocation() const = 0;

 private:
  int32_t m_refCount = 0;
};

}  // namespace Tarn
