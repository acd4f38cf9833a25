// The image algebra with which the mixed-print engine splits a page by the
// detector's masks. Masks are 1-bit rows whose set bits are pixels that are
// not hand print (the detector draws hand print as cleared bits on a set
// background); pixel x of a row lies in byte x / 8 under 0x80 >> (x % 8).
// The line-free image is taken as the detector saw it: a cleared bit is
// ink. Every function works row by row on whole bytes (a 1-bit row's last
// byte is treated whole, its padding bits included), so each costs one pass
// over its rows; the 8- and 24-bit forms take eight pixels per mask byte,
// OR'ing the page's bytes with a table of whites for that byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarn::mixed {

// One plane of rows: the first row and the distance between rows.
struct Plane {
  uint8_t* data;
  size_t stride;
  uint8_t* Row(size_t y) const { return data + y * stride; }
};

struct ConstPlane {
  const uint8_t* data;
  size_t stride;
  const uint8_t* Row(size_t y) const { return data + y * stride; }
};

// target &= source over `bytes` bytes of each of `rows` rows.
void AndRows(Plane target, ConstPlane source, size_t bytes, size_t rows);
// target = NOT lineFree AND mask: set bits are line-free ink outside hand print.
void InkOutsideMask(Plane target, ConstPlane lineFree, ConstPlane mask, size_t bytes, size_t rows);
// target = source AND mask (a binarized page whose set bits are ink).
void AndWithMask(Plane target, ConstPlane source, ConstPlane mask, size_t bytes, size_t rows);

// 8- and 24-bit pages, `samples` bytes per pixel (1 or 3), `width` pixels:
// target pixel = page pixel where the pixel is ink of the line-free image
// (when lineFree is given) and its mask bit is set; white (255 in every
// sample) elsewhere.
void KeepInkOutsideMask(Plane target, ConstPlane page, const ConstPlane* lineFree, ConstPlane mask,
                        size_t samples, size_t width, size_t rows);
// target pixel = white where the mask bit is set, else the page pixel: the
// hand print of the page in its own colours.
void KeepMaskedPixels(Plane target, ConstPlane page, ConstPlane mask, size_t samples, size_t width,
                      size_t rows);

}  // namespace Tarn::mixed
