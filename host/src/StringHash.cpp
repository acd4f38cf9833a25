// The table and the mixing step of stringhash. The table comes from a fixed
// 32-bit xorshift generator, so hashes are stable across runs and builds.
#include "tarn/StringHash.h"

namespace Tarn {
namespace {

constexpr uint32_t kSeed = 0x9E3779B9u;      // golden-ratio constant: a well-spread start
constexpr uint32_t kMultiplier = 0x01000193u;  // the 32-bit FNV prime

uint32_t NextXorshift(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace

stringhash::stringhash() {
  uint32_t state = kSeed;
  for (uint32_t& entry : m_table) entry = NextXorshift(state);
}

uint32_t stringhash::Mix(uint32_t hash, uint32_t unit, uint32_t position) const {
  // Half of the table serves even positions and half odd ones, so that
  // swapped neighbours give different hashes.
  const uint32_t index = ((unit & 0xFFu) + ((position & 1u) << 8)) & (kTableSize - 1);
  hash = (hash ^ m_table[index]) * kMultiplier;
  return hash ^ (unit >> 8);
}

uint32_t stringhash::GetStringHash(uint32_t length, const char* text) {
  uint32_t hash = kSeed;
  for (uint32_t i = 0; i < length; ++i)
    hash = Mix(hash, static_cast<unsigned char>(text[i]), i);
  return hash;
}

uint32_t stringhash::GetStringHashW(uint32_t length, const wchar_t* text) {
  // Each UTF-16 unit in turn, so the hash is that of the text as stored.
  uint32_t hash = kSeed;
  uint32_t position = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t code = static_cast<uint32_t>(text[i]);
    if (code > 0xFFFFu && code <= 0x10FFFFu) {
      const uint32_t offset = code - 0x10000u;
      hash = Mix(hash, 0xD800u + (offset >> 10), position++);
      hash = Mix(hash, 0xDC00u + (offset & 0x3FFu), position++);
    } else {
      hash = Mix(hash, code & 0xFFFFu, position++);
    }
  }
  return hash;
}

}  // namespace Tarn
