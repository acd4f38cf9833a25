// The map files of the address evaluator's data folder (ZipMap.mp and
// CityMap.mp), little-endian without padding: a 32-bit count, then per
// entry in ascending position the 64-bit file position and the 32-bit line
// index. An empty map is the count 0 alone.
#pragma once

#include <cstdio>

#include "tarn/AddressEvaluator.h"

namespace Tarn::addreval {

// 1 for an empty map, 0 after writing the entries, -1 when a write fails.
int WriteLineMap(std::FILE* file, const LineMap& map);
// Clears the map, then 1 when the count is 0, 0 after reading every entry,
// -1 when a read fails (the entries read until then stay). An entry whose
// position is already in the map keeps the first line index.
int ReadLineMap(std::FILE* file, LineMap& map);

}  // namespace Tarn::addreval
