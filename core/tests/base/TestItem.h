// A reference-counted item for the collection tests: it counts the
// references taken and given back and is never deleted by a release, so a
// test can look at it after the collection is gone.
#pragma once

#include <cstdint>
#include <string>

namespace Tarn::testing {

class TestItem {
 public:
  TestItem(int32_t id = 0, std::wstring name = std::wstring()) : m_id(id), m_name(std::move(name)) {}

  void AddRefCount() { ++references; ++addRefCalls; }
  void Release() { --references; ++releaseCalls; }
  int32_t GetId() const { return m_id; }
  const std::wstring& GetName() const { return m_name; }
  void SetName(const std::wstring& name) { m_name = name; }

  int references = 0;
  int addRefCalls = 0;
  int releaseCalls = 0;

 private:
  int32_t m_id;
  std::wstring m_name;
};

}  // namespace Tarn::testing
