// Image record operations; see ImageRecord.h.
#include "pageprep/ImageRecord.h"

#include <cstdlib>
#include <cstring>

namespace {

// Allocates, copies, fills and converts page images held as a header plus two heap blocks: one for
// the pixels and one for a table of row pointers into it. Allocation goes through
// alloc_image_pixels, which builds both blocks, and free_image_record releases both and nulls the
// pointers. The pixel loops go through the row table and never through the pixel block directly,
// so a source may have its rows anywhere. A record must be initialised before its first use by a
// function that frees old blocks. Bitonal rows hold eight pixels a byte, and a set bit is white.
constexpr int64_t kRowAlignment = 4;

// Rounds up to a multiple of 4 by integer division: 5 bytes give 8 / 4 * 4 = 8, and 8 bytes stay
// 8.
int64_t pad_row(int64_t bytes) { return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }

// Compares the header only, row length included, so that rows of equal format can be copied byte
// for byte.
bool same_format(const image_record& a, const image_record& b) {
  return a.width == b.width && a.height == b.height && a.bytes_per_row == b.bytes_per_row &&
         a.samples_per_pixel == b.samples_per_pixel && a.bits_per_pixel == b.bits_per_pixel &&
         a.x_dpi == b.x_dpi && a.y_dpi == b.y_dpi && a.reserved == b.reserved;
}

// The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 and shifts it right by 5.
bool pixel_at(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Turns one pixel black and leaves its seven neighbours alone: x = 10 clears mask 0x20 in byte 1.
void clear_pixel(uint8_t* row, int32_t x) { row[x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7))); }

}  // namespace

// Counts the bytes that hold pixels, without padding, and gives -1 for a negative width or an
// unsupported sample count. The width is widened to 64 bits first so that the product cannot
// overflow. A bitonal row of 10 pixels needs (10 + 7) / 8 = 2 bytes.
int64_t image_row_data_bytes(int32_t bits_per_pixel, int32_t samples_per_pixel, int32_t width) {
  if (width < 0) return -1;
  switch (samples_per_pixel) {
    case 4:
    case 3:
      return int64_t{width} * samples_per_pixel;
    case 1:
      return bits_per_pixel == 8 ? int64_t{width} : (int64_t{width} + 7) / 8;
    default:
      return -1;
  }
}

// Adds the padding to the data length, passing -1 through: a bitonal row of 33 pixels has 5 data
// bytes and takes 8.
int64_t image_row_size(int32_t bits_per_pixel, int32_t samples_per_pixel, int32_t width) {
  const int64_t bytes = image_row_data_bytes(bits_per_pixel, samples_per_pixel, width);
  return bytes < 0 ? -1 : pad_row(bytes);
}

bool is_valid_image(const image_record& record) {
  if (record.width <= 0 || record.height <= 0 || record.rows == nullptr) return false;
  const int32_t bits = record.bits_per_pixel;
  const int32_t samples = record.samples_per_pixel;
  const bool depth_ok = (bits == 1 && samples == 1) || (bits == 8 && samples == 1) ||
                        (bits == 24 && samples == 3) || (bits == 32 && samples == 4);
  if (!depth_ok) return false;
  // The row length has to cover the pixels but need not be padded to 4 bytes, so tightly packed
  // rows from a caller are accepted.
  if (record.bytes_per_row < image_row_data_bytes(bits, samples, record.width)) return false;
  for (int32_t y = 0; y < record.height; ++y) {
    if (record.rows[y] == nullptr) return false;
  }
  return true;
}

// Nulls the pointers without freeing them, for a record whose pointers are not yet set or whose
// blocks now belong to another record. The header fields are left untouched.
void init_image_record(image_record* record) {
  if (record == nullptr) return;
  record->pixels = nullptr;
  record->rows = nullptr;
}

// Nulling the pointers makes a second call harmless, since freeing null does nothing.
void free_image_record(image_record* record) {
  if (record == nullptr) return;
  std::free(record->pixels);
  std::free(record->rows);
  record->pixels = nullptr;
  record->rows = nullptr;
}

// Takes the size from height and bytes_per_row, which must be set beforehand. Blocks the record
// already points to are not freed here; the caller does that first or they are lost.
int32_t alloc_image_pixels(image_record* record, int32_t zero_fill) {
  if (record == nullptr || record->height <= 0 || record->bytes_per_row <= 0) return kPpWrongFormat;
  const size_t row_bytes = static_cast<size_t>(record->bytes_per_row);
  const size_t height = static_cast<size_t>(record->height);
  uint8_t* pixels = static_cast<uint8_t*>(zero_fill ? std::calloc(height, row_bytes)
                                                     : std::malloc(height * row_bytes));
  uint8_t** rows = static_cast<uint8_t**>(std::malloc(height * sizeof(uint8_t*)));
  // Either block may have failed alone, so both are freed and the record is left owning nothing.
  if (pixels == nullptr || rows == nullptr) {
    std::free(pixels);
    std::free(rows);
    record->pixels = nullptr;
    record->rows = nullptr;
    return kPpNoMemory;
  }
  // The rows lie one after another in the single pixel block, which is why a row is never freed by
  // itself.
  for (size_t y = 0; y < height; ++y) rows[y] = pixels + y * row_bytes;
  record->pixels = pixels;
  record->rows = rows;
  return kPpOk;
}

// Writes the header, works out the padded row length and replaces the record's blocks. The old
// ones are freed, so the pointers must be null or owned by the record on entry.
int32_t alloc_image(image_record* record, int32_t bits_per_pixel, int32_t samples_per_pixel,
                    int32_t width, int32_t height, int32_t x_dpi, int32_t y_dpi, uint32_t reserved,
                    int32_t zero_fill) {
  if (record == nullptr) return kPpWrongFormat;
  record->bits_per_pixel = bits_per_pixel;
  record->samples_per_pixel = samples_per_pixel;
  record->width = width;
  record->height = height;
  record->x_dpi = x_dpi;
  record->y_dpi = y_dpi;
  record->reserved = reserved;
  const int64_t row_size = image_row_size(bits_per_pixel, samples_per_pixel, width);
  if (row_size >= 0) {
    // bytes_per_row is a 32-bit field, so a longer row is refused before the narrowing cast.
    if (row_size > INT32_MAX) return kPpWrongFormat;
    record->bytes_per_row = static_cast<int32_t>(row_size);
  }
  free_image_record(record);
  return alloc_image_pixels(record, zero_fill);
}

// Copies the format without the pixels. The copied pointers are nulled at once, because otherwise
// two records would own the same blocks and both would free them.
void set_image_header(image_record source, image_record* destination) {
  if (destination == nullptr) return;
  free_image_record(destination);
  *destination = source;
  destination->pixels = nullptr;
  destination->rows = nullptr;
}

int32_t create_image_like(image_record source, image_record* destination, int32_t fill_mode,
                          uint8_t fill_value) {
  if (destination == nullptr) return kPpWrongFormat;
  set_image_header(source, destination);
  const bool fill = fill_mode == 1;
  // A fill with 0 is left to calloc; another value is written afterwards by fill_image. With a
  // fill_mode other than 1 the pixels stay uninitialised and the caller must write them all.
  const int32_t result = alloc_image_pixels(destination, fill && fill_value == 0);
  if (result != kPpOk) return result;
  if (fill && fill_value != 0) fill_image(destination, fill_value);
  return kPpOk;
}

// Makes a deep copy with the source's own row length. The destination's earlier pointers are
// overwritten, not freed, so it must own nothing on entry.
int32_t clone_image(image_record source, image_record* destination) {
  if (destination == nullptr || source.rows == nullptr) return kPpWrongFormat;
  *destination = source;
  destination->pixels = nullptr;
  destination->rows = nullptr;
  const int32_t result = alloc_image_pixels(destination, 0);
  if (result != kPpOk) return result;
  const size_t row_bytes = static_cast<size_t>(source.bytes_per_row);
  for (int32_t y = 0; y < source.height; ++y) {
    std::memcpy(destination->rows[y], source.rows[y], row_bytes);
  }
  return kPpOk;
}

int32_t copy_image_pixels(image_record source, image_record* destination) {
  if (destination == nullptr || !same_format(source, *destination)) return kPpWrongFormat;
  if (source.rows == nullptr || destination->rows == nullptr) return kPpWrongFormat;
  for (int32_t y = 0; y < source.height; ++y) {
    // memmove allows a row to be copied onto itself or onto an overlapping one.
    std::memmove(destination->rows[y], source.rows[y], static_cast<size_t>(source.bytes_per_row));
  }
  return kPpOk;
}

// Sets whole rows, padding included, so the value is a byte pattern and not a pixel: 0xFF makes a
// bitonal page white.
void fill_image(image_record* record, uint8_t value) {
  if (record == nullptr || record->rows == nullptr || record->bytes_per_row <= 0) return;
  for (int32_t y = 0; y < record->height; ++y) {
    std::memset(record->rows[y], value, static_cast<size_t>(record->bytes_per_row));
  }
}

int32_t expand_bitonal_to_gray(image_record source, image_record* destination) {
  if (destination == nullptr || source.bits_per_pixel != 1 || destination->bits_per_pixel < 8 ||
      destination->width != source.width || destination->height != source.height ||
      destination->reserved != source.reserved || destination->x_dpi != source.x_dpi ||
      destination->y_dpi != source.y_dpi || source.rows == nullptr || destination->rows == nullptr) {
    return kPpWrongFormat;
  }
  const int32_t step = destination->samples_per_pixel;
  // With four samples per pixel only the first three are written; the fourth keeps what the
  // destination held.
  const int32_t channels = step == 1 ? 1 : 3;
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* in = source.rows[y];
    uint8_t* out = destination->rows[y];
    for (int32_t x = 0; x < source.width; ++x) {
      const uint8_t value = pixel_at(in, x) ? 255 : 0;
      for (int32_t c = 0; c < channels; ++c) out[int64_t{x} * step + c] = value;
    }
  }
  return kPpOk;
}

int32_t threshold_to_bitonal(image_record source, image_record* destination, uint8_t threshold) {
  if (destination == nullptr) return kPpWrongFormat;
  // Earlier pointers are dropped without being freed, so the destination must own nothing on
  // entry.
  init_image_record(destination);
  // A bitonal source is copied as it is, and the threshold plays no part.
  if (source.bits_per_pixel == 1) return clone_image(source, destination);
  if (source.rows == nullptr) return kPpWrongFormat;
  const int32_t result = alloc_image(destination, 1, 1, source.width, source.height, source.x_dpi,
                                     source.y_dpi, source.reserved, 0);
  if (result != kPpOk) {
    free_image_record(destination);
    return result;
  }
  // The page starts white, padding included, so the loop only has to clear the black pixels.
  fill_image(destination, 0xFF);
  const int32_t step = source.samples_per_pixel;
  const bool gray = source.bits_per_pixel == 8;
  // The colour weights 7, 2 and 1 add up to 10, so the limit is scaled by 10 instead of dividing
  // each sum. With threshold 128 the limit is 1280: bytes 100, 150, 100 give 1350 and stay white.
  // A pixel exactly at the threshold is white too.
  const int32_t colour_limit = 10 * threshold;
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* in = source.rows[y];
    uint8_t* out = destination->rows[y];
    for (int32_t x = 0; x < source.width; ++x) {
      const uint8_t* p = in + int64_t{x} * step;
      const bool black = gray ? p[0] < threshold : 7 * p[1] + 2 * p[2] + p[0] < colour_limit;
      if (black) clear_pixel(out, x);
    }
  }
  return kPpOk;
}

// Flips every byte of each row, padding and any fourth sample included. Each byte is read before
// it is written, so source and destination may share their rows.
int32_t invert_image(image_record source, image_record* destination) {
  if (destination == nullptr || source.rows == nullptr || destination->rows == nullptr ||
      destination->height != source.height || destination->bytes_per_row != source.bytes_per_row) {
    return kPpWrongFormat;
  }
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* in = source.rows[y];
    uint8_t* out = destination->rows[y];
    for (int32_t i = 0; i < source.bytes_per_row; ++i) out[i] = static_cast<uint8_t>(~in[i]);
  }
  return kPpOk;
}
