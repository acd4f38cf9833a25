// Dithered 1-bit rendering of the picture areas of a page, for halftone
// output ("Halftone.Enable").
//
// The picture's grey (a weighted grey of a colour page, 2:11:3 of its first,
// second and third byte) is put through a tone curve chosen by the halftone
// density, reduced to a coarser raster chosen by the dither quality (1: a
// quarter in both directions, 2: a third, 3: a half, 4: half the rows only,
// 5: full resolution), error-diffused to 1 bit (Floyd-Steinberg in fixed
// point, errors in sixteenths of a grey level) and enlarged back onto the
// page, inside the picture pixels only; everything else stays white.
//
// With halftone output on, the main path puts this rendering into its
// result inside the picture pixels; outside them the main path's own
// result stands (the rendering is white there).
//
// Cost: one pass over the picture box for the grey and the tone curve, the
// reduction, and one pass of the error diffusion over the reduced box.
#pragma once

#include <cstdint>

#include "pageprep/BitonalSettings.h"
#include "pageprep/image_record.h"

inline constexpr int32_t kToneRows = 101;

// Row k maps a grey level v to 255 x (v / 255) ^ (1 + 0.08 x (100 - k)),
// rounded: row 0 darkens most, row 100 is the identity.
extern const uint8_t picture_tone_table[kToneRows][256];

// Renders the picture pixels (black bits of `pictures`, a 1-bit mask of the
// work image's size) of the work image (8 bits grey, or 24 / 32 bits colour)
// into *output, a new 1-bit image of the work image's size, resolutions and
// reserved word that the caller frees, white outside the pictures. box
// receives the bounding box x0, y0, x1, y1 of the picture pixels in whole
// 8-pixel groups (a picture pixel among the last width mod 8 columns does
// not widen it), or stays (-1, -1, -1, -1) when the mask holds none.
// The dither quality is held within 1 .. 5. 0 or a negative code (-1
// memory, -9 formats or sizes that do not fit).
int32_t render_picture_dither(bitonal_settings settings, image_record work, image_record pictures,
                              image_record* output, int32_t box[4]);

// The tone curve of a lightness (held within 0 .. 100) against the neutral
// lightness, in place over the box (clipped to the image; null for the whole
// image) of an 8-bit image. Lightness at or below neutral darkens through
// row lightness - neutral + 100; above it, the mirrored curve of row
// neutral - lightness + 100 lightens. Rows are held within 0 .. 100.
void adjust_picture_tone(int32_t lightness, int32_t neutral, image_record* grey, const int32_t* box);

// Error diffusion of the grey pixels of the box (grown by one pixel and
// clipped) into the 1-bit image, whose first grey-height rows are set white
// first. 0, -9 when the grey is not 8-bit, the target not 1-bit or smaller
// than the grey, -1 without memory for the error row.
int32_t error_diffuse_region(image_record grey, image_record* bits, const int32_t box[4]);
