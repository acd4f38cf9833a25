// Test images; see TestImages.h.
#include "TestImages.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "pageprep/ImageRecord.h"

namespace {

// Gives 32-bit images 4 samples and 24-bit images 3; any other depth, 1-bit and 8-bit included,
// counts as one sample.
int32_t samples_for(int32_t bits_per_pixel) { return bits_per_pixel == 32 ? 4 : bits_per_pixel == 24 ? 3 : 1; }

}  // namespace

image_record make_filled_image(int32_t bits_per_pixel, int32_t width, int32_t height, uint8_t value,
                               int32_t dpi) {
  image_record image;
  init_image_record(&image);
  alloc_image(&image, bits_per_pixel, samples_for(bits_per_pixel), width, height, dpi, dpi, 0, 1);
  fill_image(&image, value);
  return image;
}

image_record make_pattern_image(int32_t bits_per_pixel, int32_t width, int32_t height, int32_t dpi) {
  // Starting from an image filled with 0 is what keeps the padding at zero, because the loop below
  // writes only the data bytes of each row.
  image_record image = make_filled_image(bits_per_pixel, width, height, 0, dpi);
  const int64_t data = image_row_data_bytes(bits_per_pixel, image.samples_per_pixel, width);
  for (int32_t y = 0; y < height; ++y) {
    // Steps of 7 along a row and 31 down a column keep adjacent bytes different even after the
    // wrap at 256: byte 0 of row 0 is 3, the one to its right 10, the one below it 34.
    for (int64_t i = 0; i < data; ++i) image.rows[y][i] = static_cast<uint8_t>((y * 31 + i * 7 + 3) & 0xFF);
  }
  return image;
}

std::vector<uint8_t> pixel_bytes(const image_record& image) {
  std::vector<uint8_t> bytes;
  const int64_t data = image_row_data_bytes(image.bits_per_pixel, image.samples_per_pixel, image.width);
  for (int32_t y = 0; y < image.height; ++y) bytes.insert(bytes.end(), image.rows[y], image.rows[y] + data);
  return bytes;
}

std::string fresh_folder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(PAGEPREP_TEST_FOLDER) / name;
  // Deletes what an earlier run left, so tests sharing a name would wipe each other's files.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}
