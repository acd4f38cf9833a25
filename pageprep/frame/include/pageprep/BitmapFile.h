// Windows bitmap files of page images, for the debug dump and the modules'
// diagnostic pictures: uncompressed, bottom row first, rows padded with
// zero bytes to a multiple of 4, resolution in pixels per metre.
//
//   1 bit:   2-entry palette (black, white), a set bit is white, as in the
//            library's bitonal images; pixels at offset 62.
//   8 bits:  256 gray palette entries; pixels at offset 1078.
//   24 bits: 3 bytes a pixel (blue, green, red), with the 256-entry gray
//            palette kept in front of the pixels (offset 1078).
//
// A 4-sample (32-bit) image is written as a 24-bit bitmap of its first
// three bytes, so the file is always consistent with the depth it declares.
// Results: 0, -2 when the file cannot be created, -9 for an image that
// cannot be read whole.
#pragma once

#include <cstdint>
#include <string>

#include "pageprep/image_record.h"

int32_t write_bmp_file(const char* path, image_record image);
int32_t write_bmp_1bit(const char* path, image_record image);
int32_t write_bmp_8bit(const char* path, image_record image);
int32_t write_bmp_24bit(const char* path, image_record image);

// The bytes of the bitmap file that write_bmp_file writes (empty for an
// image that cannot be read whole).
std::string encode_bmp(const image_record& image);
