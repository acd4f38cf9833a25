// Page fingerprints; see PageFingerprint.h.
#include "PageFingerprint.h"

#include <cstring>
#include <random>

#include "pageprep/ImageRecord.h"

namespace pageprep_tool {

namespace {

constexpr uint64_t kPrime = (uint64_t{1} << 61) - 1;  // the Mersenne prime 2^61 - 1
constexpr int32_t kWordBytes = 4;

// The compiler's 128-bit integer (GCC and Clang), for the full product of
// two 61-bit numbers.
__extension__ typedef unsigned __int128 Product;

// a * b mod p for a, b < p: the 122-bit product folded once at bit 61
// (2^61 = 1 mod p).
uint64_t multiply(uint64_t a, uint64_t b) {
  const Product product = static_cast<Product>(a) * b;
  const uint64_t folded = (static_cast<uint64_t>(product) & kPrime) + static_cast<uint64_t>(product >> 61);
  return folded >= kPrime ? folded - kPrime : folded;
}

// The two keys of this process, from 1 to p - 1, drawn on first use.
const std::array<uint64_t, 2>& keys() {
  static const std::array<uint64_t, 2> drawn = [] {
    std::random_device device;
    std::uniform_int_distribution<uint64_t> any_key(1, kPrime - 1);
    return std::array<uint64_t, 2>{any_key(device), any_key(device)};
  }();
  return drawn;
}

// One Horner step with the word c: h r + c (c < 2^32 < p).
uint64_t step(uint64_t h, uint64_t key, uint32_t c) {
  const uint64_t sum = multiply(h, key) + c;
  return sum >= kPrime ? sum - kPrime : sum;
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
  const std::array<uint64_t, 2>& key = keys();
  // The leading 1 (r^n) makes the count of words part of the hash.
  uint64_t h0 = 1, h1 = 1;
  const int64_t whole = row_bytes / kWordBytes * kWordBytes;
  for (int32_t y = 0; y < page.height; ++y) {
    const uint8_t* row = page.rows[y];
    for (int64_t i = 0; i < whole; i += kWordBytes) {
      uint32_t c = 0;
      std::memcpy(&c, row + i, kWordBytes);
      h0 = step(h0, key[0], c);
      h1 = step(h1, key[1], c);
    }
    if (whole < row_bytes) {
      uint32_t c = 0;
      std::memcpy(&c, row + whole, static_cast<size_t>(row_bytes - whole));
      h0 = step(h0, key[0], c);
      h1 = step(h1, key[1], c);
    }
  }
  fingerprint.hash = {h0, h1};
  fingerprint.valid = true;
  return fingerprint;
}

bool PageFingerprint::operator==(const PageFingerprint& other) const {
  return valid && other.valid && width == other.width && height == other.height &&
         bits_per_pixel == other.bits_per_pixel && x_dpi == other.x_dpi && y_dpi == other.y_dpi &&
         hash == other.hash;
}

}  // namespace pageprep_tool
