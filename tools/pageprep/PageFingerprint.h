// The fingerprint by which the pageprep tool tells a result that is its
// input unchanged: the page's size, depth and resolution and a 122-bit
// hash of its pixel bytes (each row's data, not its padding). The tool
// takes the fingerprint of a page before it hands the page over to the
// library and compares it with its result's, so it holds no copy of the
// input for a byte comparison during the call.
//
// The hash: the pixel bytes, read as 32-bit words c_1 .. c_n (the last
// word of a row filled with zero bytes), are the coefficients of the
// polynomial h(r) = r^n + c_1 r^(n-1) + ... + c_n over the prime field of
// p = 2^61 - 1, evaluated at two keys r drawn at random once per process.
// Why no byte comparison has to confirm an equal hash: a wrong "unchanged"
// would keep a changed result from being written. Two different pages of
// one format (the only ones compared) give polynomials whose difference is
// a nonzero polynomial of degree at most n, which has at most n roots, so
// for a key drawn independently of the pages they collide with a
// probability of at most n / p: about 1.1e-12 for an A4 300-dpi colour page
// (n = 2.6 million words), and (n / p)^2 = 1.3e-24 for both keys. The keys
// are drawn when the process starts, after the pages exist, so this bound
// holds for any page, however it was made, not only for pages that are
// random. A fingerprint is only ever compared within one process.
//
// Cost: one pass over the pixels, a multiplication modulo p per 4 bytes and
// key (about 4 ms for a 10 MB page); 40 bytes.
#pragma once

#include <array>
#include <cstdint>

#include "pageprep/image_record.h"

namespace pageprep_tool {

struct PageFingerprint {
  static PageFingerprint of(const image_record& page);

  // An empty fingerprint (a record without rows, or none taken) equals none.
  bool operator==(const PageFingerprint& other) const;

  int32_t width = 0, height = 0, bits_per_pixel = 0, x_dpi = 0, y_dpi = 0;
  std::array<uint64_t, 2> hash{};
  bool valid = false;
};

}  // namespace pageprep_tool
