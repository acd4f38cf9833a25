// The map files (see internal/LineMap.h).
#include "internal/LineMap.h"

#include <cstdint>

namespace Tarn::addreval {

namespace {

template <typename T>
bool WriteValue(std::FILE* file, T value) {
  unsigned char bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(value) >> (8 * i));
  return std::fwrite(bytes, 1, sizeof(T), file) == sizeof(T);
}

template <typename T>
bool ReadValue(std::FILE* file, T& value) {
  unsigned char bytes[sizeof(T)];
  if (std::fread(bytes, 1, sizeof(T), file) != sizeof(T)) return false;
  uint64_t result = 0;
  for (size_t i = 0; i < sizeof(T); ++i) result |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  value = static_cast<T>(result);
  return true;
}

}  // namespace

int WriteLineMap(std::FILE* file, const LineMap& map) {
  if (!WriteValue<uint32_t>(file, static_cast<uint32_t>(map.size()))) return -1;
  if (map.empty()) return 1;
  for (const auto& [position, line] : map) {
    if (!WriteValue<uint64_t>(file, position) || !WriteValue<uint32_t>(file, line)) return -1;
  }
  return 0;
}

int ReadLineMap(std::FILE* file, LineMap& map) {
  map.clear();
  uint32_t count = 0;
  if (!ReadValue(file, count)) return -1;
  if (count == 0) return 1;
  // The count comes from the file: entries are read one by one, so a forged
  // count costs only the entries that are really there.
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t position = 0;
    uint32_t line = 0;
    if (!ReadValue(file, position) || !ReadValue(file, line)) return -1;
    map.emplace(position, line);
  }
  return 0;
}

}  // namespace Tarn::addreval
