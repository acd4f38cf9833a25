// The fingerprint by which the pageprep tool tells a result that is its
// input unchanged: the page's size, depth and resolution and a 122-bit
// hash of its pixel bytes (each row's data, not its padding). The tool
// takes the fingerprint of a page before it hands the page over to the
// library and compares it with its result's, so it holds no copy of the
// input for a byte comparison during the call.
//
// The hash: the pixel bytes, read as 56-bit words c_1 .. c_n (7 bytes; the
// last word of a row filled with zero bytes), are the coefficients of the
// polynomial h(r) = r^n + c_1 r^(n-1) + ... + c_n over the prime field of
// p = 2^61 - 1, evaluated at two keys r drawn at random once per process.
// Why no byte comparison has to confirm an equal hash: a wrong "unchanged"
// would keep a changed result from being written. Two different pages of
// one format (the only ones compared) give polynomials whose difference is
// a nonzero polynomial of degree at most n, which has at most n roots, so
// for a key drawn independently of the pages they collide with a
// probability of at most n / p: about 1.6e-12 for an A4 300-dpi colour page
// (26 MB, n = 3.7 million words), and (n / p)^2 = 2.6e-24 for both keys.
// The keys are drawn by the process and seen by nothing that makes a page
// (neither the scan nor the library), so this bound holds for any page,
// however it was made, not only for pages that look random. A fingerprint
// is only ever compared within the process that took it.
//
// Cost: one pass over the pixels, a 64 x 64-bit multiplication per 7 bytes
// and key (4-6 ms for a 10 MB page on a 2.4 GHz core); 40 bytes. A result
// of another format than its input costs no pass (matches).
#pragma once

#include <array>
#include <cstdint>

#include "pageprep/image_record.h"

namespace pageprep_tool {

struct PageFingerprint {
  static PageFingerprint of(const image_record& page);

  // Whether the page is the one fingerprinted: the format is compared
  // first, so a page of another size or depth costs no pass over its
  // pixels.
  bool matches(const image_record& page) const;
  // An empty fingerprint (a record without rows, or none taken) equals none.
  bool operator==(const PageFingerprint& other) const;

  int32_t width = 0, height = 0, bits_per_pixel = 0, x_dpi = 0, y_dpi = 0;
  std::array<uint64_t, 2> hash{};
  bool valid = false;

 private:
  bool same_format(const image_record& page) const;
};

}  // namespace pageprep_tool
