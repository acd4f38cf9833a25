// Images made in code for the frame's tests, and helpers to compare them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pageprep/image_record.h"

// An owned image with a deterministic pattern: every byte of the pixel
// data differs from its neighbours, padding bytes are zero.
image_record make_pattern_image(int32_t bits_per_pixel, int32_t width, int32_t height, int32_t dpi = 300);
// An owned image filled with one byte value (padding included).
image_record make_filled_image(int32_t bits_per_pixel, int32_t width, int32_t height, uint8_t value,
                               int32_t dpi = 300);
// The pixel data bytes of every row (padding left out).
std::vector<uint8_t> pixel_bytes(const image_record& image);
// A folder of its own below the build's temporary area, emptied.
std::string fresh_folder(const std::string& name);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
