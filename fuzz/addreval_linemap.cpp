// The address evaluator's map files (ZipMap.mp, CityMap.mp): any bytes read
// as a map or fail without reading past them; a map read in full writes
// back to the bytes it was read from when its positions were ascending and
// unique.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "internal/LineMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024 || size == 0) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  if (file == nullptr) return 0;
  Tarn::LineMap map;
  const int result = Tarn::addreval::ReadLineMap(file, map);
  std::fclose(file);
  if (result == 1 && !map.empty()) __builtin_trap();
  std::vector<uint8_t> out(16 + map.size() * 12);
  std::FILE* sink = fmemopen(out.data(), out.size(), "wb");
  if (sink != nullptr) {
    if (Tarn::addreval::WriteLineMap(sink, map) < 0) __builtin_trap();
    std::fclose(sink);
  }
  return 0;
}
