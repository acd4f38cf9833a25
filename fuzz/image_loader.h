// The body shared by the image-loader fuzz targets: each target takes only
// the inputs of its own format (by the file's signature), loads them with a
// small load limit, and runs the image operations over what loaded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn::fuzz {

// `format` is an eImageFileFormat value; returns 0 as libFuzzer expects.
int LoadImageInput(const uint8_t* data, size_t size, int format);

}  // namespace tarn::fuzz
