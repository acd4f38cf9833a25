// Page fingerprints; see PageFingerprint.h.
#include "PageFingerprint.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

#include "pageprep/ImageRecord.h"

namespace pageprep_tool {

namespace {

constexpr uint64_t kPrime = (uint64_t{1} << 61) - 1;  // the Mersenne prime 2^61 - 1
// Words of 7 bytes: below 2^56, so each is a field element of its own.
constexpr int64_t kWordBytes = 7;
constexpr uint64_t kWordMask = (uint64_t{1} << 56) - 1;
// Eight words at a time: h r^8 + c_1 r^7 + ... + c_8, the same as eight
// Horner steps, with the products independent of each other.
constexpr int32_t kBlockWords = 8;
constexpr int64_t kBlockBytes = kBlockWords * kWordBytes;

// The compiler's 128-bit integer (GCC and Clang), for the full product of
// two numbers below 2^64.
__extension__ typedef unsigned __int128 Wide;

// A number below 2^122 reduced mod p: folded once at bit 61 (2^61 = 1 mod
// p), which leaves less than 2p.
uint64_t reduce(Wide x) {
  const uint64_t folded = (static_cast<uint64_t>(x) & kPrime) + static_cast<uint64_t>(x >> 61);
  return folded >= kPrime ? folded - kPrime : folded;
}

uint64_t multiply(uint64_t a, uint64_t b) { return reduce(static_cast<Wide>(a) * b); }

// A key r with its powers r^0 .. r^8.
struct Key {
  uint64_t power[kBlockWords + 1];
};

// The two keys of this process, from 1 to p - 1, drawn on first use.
const std::array<Key, 2>& keys() {
  static const std::array<Key, 2> drawn = [] {
    std::random_device device;
    std::uniform_int_distribution<uint64_t> any_key(1, kPrime - 1);
    std::array<Key, 2> out{};
    for (Key& key : out) {
      key.power[0] = 1;
      key.power[1] = any_key(device);
      for (int32_t k = 2; k <= kBlockWords; ++k) key.power[k] = multiply(key.power[k - 1], key.power[1]);
    }
    return out;
  }();
  return drawn;
}

// The word of the 7 bytes at `bytes`, read with one 8-byte load (the byte
// after them must be readable).
uint64_t word_at(const uint8_t* bytes) {
  uint64_t eight = 0;
  std::memcpy(&eight, bytes, sizeof eight);
  if constexpr (std::endian::native == std::endian::little) return eight & kWordMask;
  return eight >> 8;
}

// The word of the last `count` (1 .. 7) bytes of a row, filled with zero
// bytes, read within them.
uint64_t last_word(const uint8_t* bytes, int64_t count) {
  uint8_t seven[kWordBytes + 1] = {};
  std::memcpy(seven, bytes, static_cast<size_t>(count));
  return word_at(seven);
}

// One Horner step with the word c: h r + c, below 2^61 + 2^56 before the
// reduction.
uint64_t step(uint64_t h, const Key& key, uint64_t c) {
  return reduce(static_cast<Wide>(multiply(h, key.power[1])) + c);
}

// Eight Horner steps with the words from `bytes`: each product is below
// 2^117, so h r^8 and the eight add up to less than 2^121.
uint64_t block_step(uint64_t h, const Key& key, const uint8_t* bytes) {
  Wide sum = multiply(h, key.power[kBlockWords]);
  for (int32_t i = 0; i < kBlockWords; ++i) {
    sum += static_cast<Wide>(word_at(bytes + i * kWordBytes)) * key.power[kBlockWords - 1 - i];
  }
  return reduce(sum);
}

// The words of one row's data bytes, appended to the hashes h0 and h1.
void hash_row(const uint8_t* row, int64_t bytes, const std::array<Key, 2>& key, uint64_t* h0, uint64_t* h1) {
  int64_t i = 0;
  // A block's last word is read with the byte after it, which must still
  // be a byte of the row.
  for (; i + kBlockBytes < bytes; i += kBlockBytes) {
    *h0 = block_step(*h0, key[0], row + i);
    *h1 = block_step(*h1, key[1], row + i);
  }
  for (; i < bytes; i += kWordBytes) {
    const uint64_t c = last_word(row + i, std::min(kWordBytes, bytes - i));
    *h0 = step(*h0, key[0], c);
    *h1 = step(*h1, key[1], c);
  }
}

}  // namespace

PageFingerprint PageFingerprint::of(const image_record& page) {
  PageFingerprint fingerprint;
  fingerprint.width = page.width;
  fingerprint.height = page.height;
  fingerprint.bits_per_pixel = page.bits_per_pixel;
  fingerprint.x_dpi = page.x_dpi;
  fingerprint.y_dpi = page.y_dpi;
  const int64_t row_bytes = image_row_data_bytes(page.bits_per_pixel, page.samples_per_pixel, page.width);
  if (row_bytes < 0 || page.height < 0 || page.rows == nullptr) return fingerprint;
  const std::array<Key, 2>& key = keys();
  // The leading 1 (r^n) makes the count of words part of the hash.
  uint64_t h0 = 1, h1 = 1;
  for (int32_t y = 0; y < page.height; ++y) hash_row(page.rows[y], row_bytes, key, &h0, &h1);
  fingerprint.hash = {h0, h1};
  fingerprint.valid = true;
  return fingerprint;
}

bool PageFingerprint::same_format(const image_record& page) const {
  return width == page.width && height == page.height && bits_per_pixel == page.bits_per_pixel &&
         x_dpi == page.x_dpi && y_dpi == page.y_dpi;
}

bool PageFingerprint::matches(const image_record& page) const {
  return valid && same_format(page) && of(page) == *this;
}

bool PageFingerprint::operator==(const PageFingerprint& other) const {
  return valid && other.valid && width == other.width && height == other.height &&
         bits_per_pixel == other.bits_per_pixel && x_dpi == other.x_dpi && y_dpi == other.y_dpi &&
         hash == other.hash;
}

}  // namespace pageprep_tool
