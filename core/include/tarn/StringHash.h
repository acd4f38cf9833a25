// stringhash: a table-driven string hash. The 512-entry table is filled once
// from a fixed generator, so the hash of a text is the same in every process
// and can serve as a stored id. Each character (a byte, or a UTF-16 unit of a
// wide text) mixes one table entry into the running value: O(length).
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT stringhash {
 public:
  static constexpr int kTableSize = 512;

  stringhash();
  stringhash(const stringhash&) = default;
  stringhash& operator=(const stringhash&) = default;

  uint32_t GetStringHash(std::string text) {
    return GetStringHash(static_cast<uint32_t>(text.size()), text.data());
  }
  uint32_t GetStringHashW(const std::wstring& text) {
    return GetStringHashW(static_cast<uint32_t>(text.size()), text.data());
  }
  uint32_t GetStringHash(uint32_t length, const char* text);
  uint32_t GetStringHashW(uint32_t length, const wchar_t* text);

 private:
  uint32_t Mix(uint32_t hash, uint32_t unit, uint32_t position) const;

  uint32_t m_table[kTableSize];
};

}  // namespace Tarn
