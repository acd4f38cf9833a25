// Colour to gray conversion; see GrayConversion.h.
#include "pageprep/GrayConversion.h"

#include <cstring>

#include "internal/GrayConversionKernels.h"
#include "internal/ImageBuffers.h"

namespace {

using namespace pageprep::detail;

// Turns 3- or 4-sample colour into 8-bit gray by a weighted mean, and copies input that is already
// gray. The entry function checks that the caller's allocated destination matches the source, then
// picks the pixel size at compile time. convert_weighted picks the arithmetic for the weights, and
// convert walks the rows, letting the vector routine take the front of a row where it can. Both
// paths must round down alike, or a row would change character where one hands over to the other.
bool same_format(const image_record& a, const image_record& b) {
  return a.width == b.width && a.height == b.height && a.bytes_per_row == b.bytes_per_row &&
         a.samples_per_pixel == b.samples_per_pixel && a.bits_per_pixel == b.bits_per_pixel &&
         a.x_dpi == b.x_dpi && a.y_dpi == b.y_dpi && a.reserved == b.reserved;
}

template <int N, typename Mix>
void convert(const image_record& s, image_record& d, Mix mix, const int32_t* vector_weights = nullptr) {
  // Packed 3-byte pixels of the presets go through the vector form first.
  const bool vector = N == 3 && vector_weights != nullptr && gray_row_vector_available();
  for (int32_t y = 0; y < s.height; ++y) {
    const uint8_t* src = s.rows[y];
    uint8_t* dst = d.rows[y];
    int32_t x = 0;
    if (vector) {
      // The return value is the number of pixels done, a multiple of eight and possibly 0, so the
      // plain loop picks up from there: a width of 21 leaves 5 pixels to it.
      x = gray_row_vector(src, dst, s.width, vector_weights[0], vector_weights[1], vector_weights[2]);
      src += N * x;
    }
    for (; x < s.width; ++x, src += N) dst[x] = static_cast<uint8_t>(mix(src[0], src[1], src[2]));
  }
}

template <int N>
void convert_weighted(const image_record& s, image_record& d, int32_t wb, int32_t wg, int32_t wr) {
  auto is = [&](int32_t b, int32_t g, int32_t r) { return wb == b && wg == g && wr == r; };
  const int32_t w[3] = {wb, wg, wr};
  // Weights with a known sum avoid the general division and pass w, which opens the vector path
  // for 3-byte pixels.
  if (is(1, 0, 0)) return convert<N>(s, d, [](uint32_t b, uint32_t, uint32_t) { return b; }, w);
  if (is(0, 1, 0)) return convert<N>(s, d, [](uint32_t, uint32_t g, uint32_t) { return g; }, w);
  if (is(0, 0, 1)) return convert<N>(s, d, [](uint32_t, uint32_t, uint32_t r) { return r; }, w);
  if (is(1, 7, 2))
    return convert<N>(s, d, [](uint32_t b, uint32_t g, uint32_t r) { return (b + 7 * g + 2 * r) / 10; }, w);
  // The weights add up to 16, so a shift divides: samples 10, 20, 30 give 330 >> 4 = 20.
  if (is(2, 11, 3))
    return convert<N>(s, d, [](uint32_t b, uint32_t g, uint32_t r) { return (2 * b + 11 * g + 3 * r) >> 4; }, w);
  if (is(4, 7, 5))
    return convert<N>(s, d, [](uint32_t b, uint32_t g, uint32_t r) { return (4 * b + 7 * g + 5 * r) >> 4; }, w);
  // Arbitrary weights are summed in 64 bits, since a large weight times 255 would overflow 32. No
  // weights are handed on here, so these rows stay in the plain loop.
  const int64_t sum = int64_t{wb} + wg + wr;
  convert<N>(s, d, [&](uint32_t b, uint32_t g, uint32_t r) {
    return (int64_t{wb} * b + int64_t{wg} * g + int64_t{wr} * r) / sum;
  });
}

}  // namespace

int32_t convert_color_to_gray(int32_t weight_blue, int32_t weight_green, int32_t weight_red,
                              image_record source, image_record* destination) {
  if (destination == nullptr || !has_pixels(*destination) || destination->width != source.width ||
      destination->height != source.height || destination->x_dpi != source.x_dpi ||
      destination->y_dpi != source.y_dpi || destination->reserved != source.reserved ||
      destination->samples_per_pixel != 1 || destination->bits_per_pixel != 8 || !has_pixels(source))
    return kWrongFormat;
  if (source.samples_per_pixel == 1) {
    // Equal row sizes are part of this match, which lets whole rows be copied with the source's
    // byte count.
    if (!same_format(source, *destination)) return kWrongFormat;
    for (int32_t y = 0; y < source.height; ++y)
      std::memcpy(destination->rows[y], source.rows[y], static_cast<size_t>(source.bytes_per_row));
    return kOk;
  }
  // The sum becomes a divisor, so all-zero weights are refused; widening first keeps large weights
  // from wrapping to zero.
  if (weight_blue < 0 || weight_green < 0 || weight_red < 0 ||
      int64_t{weight_blue} + weight_green + weight_red == 0)
    return kWrongFormat;
  if (source.samples_per_pixel == 3) convert_weighted<3>(source, *destination, weight_blue, weight_green, weight_red);
  else if (source.samples_per_pixel == 4) convert_weighted<4>(source, *destination, weight_blue, weight_green, weight_red);
  return kOk;
}
