// Page files of the pageprep tool and its evaluations; see PageImages.h.
#include "pageprep/PageImages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/platform/Text.h"

namespace pageprep_tool {
namespace {

// Holds one reference of a host image.
class ImageRef {
 public:
  // Create hands over one reference, which the destructor releases. Copying is deleted because two
  // holders would release the same reference twice.
  ImageRef() : image_(Tarn::Image::Create()) {}
  ~ImageRef() { image_->Release(); }
  ImageRef(const ImageRef&) = delete;
  ImageRef& operator=(const ImageRef&) = delete;
  Tarn::Image* operator->() const { return image_; }
  Tarn::Image* get() const { return image_; }

 private:
  Tarn::Image* image_;
};

// Paths are UTF-8 in this interface, while the host takes wide strings.
std::wstring wide(const std::string& path) { return tarn::platform::FromUtf8(path); }

std::string narrow(const std::wstring& text) { return tarn::platform::ToUtf8(text); }

// A malloc'ed record of the host image's pixels in the library's layout.
bool to_record(const Tarn::Image& image, image_record* record, std::string* error) {
  const int32_t samples = image.GetSamplesPerPixel();
  // Bits of a whole pixel: 8-bit grey gives 8 and 8-bit RGB gives 24, while 16-bit grey gives 16
  // and is refused below.
  const int32_t bits = image.GetBitsPerSample() * samples;
  if (!(bits == 1 || bits == 8 || bits == 24)) {
    *error = "unsupported pixel layout";
    return false;
  }
  const int32_t width = static_cast<int32_t>(image.GetImageWidth());
  const int32_t height = static_cast<int32_t>(image.GetImageHeight());
  // Only the bytes that carry pixels, without row padding: a bitonal width of 10 needs 2. The
  // padding in the record stays zero from new_record.
  const int64_t data_bytes = bits == 1 ? (int64_t{width} + 7) / 8 : int64_t{width} * samples;
  if (!new_record(width, height, bits, samples, record)) {
    *error = "out of memory";
    return false;
  }
  record->x_dpi = dpi_from_resolution(image.GetXResolution());
  record->y_dpi = dpi_from_resolution(image.GetYResolution());
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = record->rows[y];
    const uint8_t* in = image.GetRow(static_cast<uint32_t>(y));
    if (bits == 1) {
      // The two layouts give black and white opposite bits, so each byte is inverted.
      for (int64_t i = 0; i < data_bytes; ++i) out[i] = static_cast<uint8_t>(~in[i]);
    } else if (bits == 8) {
      std::memcpy(out, in, static_cast<size_t>(data_bytes));
    } else {
      for (int32_t x = 0; x < width; ++x) {
        // Swaps the outer components, turning red, green, blue into blue, green, red.
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    }
  }
  return true;
}

// Fills a host image from a record of the library (1, 8, 24 or 32 bits).
bool from_record(const image_record& record, Tarn::Image* image, std::string* error) {
  const uint32_t width = static_cast<uint32_t>(record.width);
  const uint32_t height = static_cast<uint32_t>(record.height);
  const float x_dpi = static_cast<float>(record.x_dpi);
  const float y_dpi = static_cast<float>(record.y_dpi);
  const int32_t bits = record.bits_per_pixel;
  if (bits == 1) {
    image->CreateBinaryImage(width, height, x_dpi, y_dpi);
  } else if (bits == 8) {
    image->CreateGrayImage(width, height, x_dpi, y_dpi);
  } else if (bits == 24 || bits == 32) {
    image->CreateColorImage(width, height, x_dpi, y_dpi);
  } else {
    *error = "result has an unsupported depth";
    return false;
  }
  // 3 or 4 bytes a pixel for colour; with 4, the fourth component is skipped and does not reach
  // the host image.
  const int32_t step = record.samples_per_pixel;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = record.rows[y];
    uint8_t* out = image->GetRow(y);
    if (bits == 1) {
      const uint32_t bytes = (width + 7) / 8;
      for (uint32_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(~in[i]);
      // Clears the bits past the width, which the inversion may have set to black. For a width of
      // 10, the mask is 0xFF << 6 cut to a byte, 0xC0, which keeps the two used bits.
      if (width % 8 != 0) out[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
    } else if (bits == 8) {
      std::memcpy(out, in, width);
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        out[3 * x] = in[step * x + 2];
        out[3 * x + 1] = in[step * x + 1];
        out[3 * x + 2] = in[step * x];
      }
    }
  }
  return true;
}

// Only the text is lowered before comparing, so the suffix must be given in lower case; "SCAN.TIF"
// then matches ".tif".
bool ends_with(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // Without this check, the start of the comparison would lie before the beginning of a shorter
  // text.
  if (text.size() < n) return false;
  return std::equal(text.end() - static_cast<std::ptrdiff_t>(n), text.end(), suffix,
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

int32_t dpi_from_resolution(double resolution) {
  // NaN and infinity have no meaningful rounding, so they become 0 and end up at the default. 71.6
  // gives 72, while 0.4 rounds to 0 and gives 300.
  const long rounded = std::isfinite(resolution) ? std::lround(resolution) : 0;
  return rounded > 0 && rounded < 100000 ? static_cast<int32_t>(rounded) : kDefaultDpi;
}

// The record is overwritten before the checks, so a failure leaves it empty. Blocks it already
// held are not freed here.
bool new_record(int32_t width, int32_t height, int32_t bits, int32_t samples, image_record* record) {
  *record = image_record{};
  if (width <= 0 || height <= 0 || width > kMaxPageSide || height > kMaxPageSide) return false;
  const int64_t data_bytes = bits == 1 ? (int64_t{width} + 7) / 8 : int64_t{width} * samples;
  // Rounds up to a multiple of 4: 5 pixels of 3 samples take 15 bytes and get a row of 16.
  const int32_t row_bytes = static_cast<int32_t>((data_bytes + 3) / 4 * 4);
  record->pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(height), static_cast<size_t>(row_bytes)));
  record->rows = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * static_cast<size_t>(height)));
  // One of the two allocations may have succeeded; free_record frees it and accepts the null one.
  if (record->pixels == nullptr || record->rows == nullptr) {
    free_record(record);
    return false;
  }
  record->width = width;
  record->height = height;
  record->bytes_per_row = row_bytes;
  record->samples_per_pixel = samples;
  record->bits_per_pixel = bits;
  record->x_dpi = kDefaultDpi;
  record->y_dpi = kDefaultDpi;
  for (int32_t y = 0; y < height; ++y) {
    // The row pointers lead into the single pixel block, so two frees release the whole record.
    record->rows[y] = record->pixels + static_cast<size_t>(y) * static_cast<size_t>(row_bytes);
  }
  return true;
}

// Emptying the record leaves null pointers behind, so freeing it again does nothing.
void free_record(image_record* record) {
  std::free(record->pixels);
  std::free(record->rows);
  *record = image_record{};
}

PageList::~PageList() {
  // Records handed out by take() are empty here, so their pixels stay with the caller.
  for (auto& page : pages_) free_record(&page);
}

// Decides by the extension alone, in either case; the file is not opened.
FileKind kind_of_path(const std::string& path) {
  if (ends_with(path, ".tif") || ends_with(path, ".tiff")) return FileKind::kTiff;
  if (ends_with(path, ".png")) return FileKind::kPng;
  if (ends_with(path, ".jpg") || ends_with(path, ".jpeg")) return FileKind::kJpeg;
  if (ends_with(path, ".bmp")) return FileKind::kBmp;
  return FileKind::kUnknown;
}

// Pages are appended as they are read. When a later page fails, the earlier ones stay in the list,
// which still owns and frees them.
bool read_pages(const std::string& path, PageList* pages, std::string* error) {
  try {
    const int32_t count = Tarn::Image::GetPageCountOfFile(wide(path));
    for (int32_t page = 0; page < count; ++page) {
      // Made anew for each page, so its reference is released at the end of the round, also when
      // Load throws.
      ImageRef image;
      image->Load(wide(path), page);
      image_record record;
      if (!to_record(*image.get(), &record, error)) return false;
      // The list takes over the pixel blocks with this shallow copy, so the local record must not
      // be freed.
      pages->add(record);
    }
    if (pages->size() == 0) *error = "no pages";
    return pages->size() > 0;
  } catch (const Tarn::BaseException& e) {
    *error = narrow(e.GetErrorDescription());
    return false;
  }
}

bool write_pages(const std::string& path, const std::vector<const image_record*>& pages, std::string* error) {
  try {
    // Sized once up front, since an ImageRef can be neither copied nor moved.
    std::vector<ImageRef> images(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
      // Every page is converted before saving starts, so an unsupported depth on a later page
      // fails before the path is written.
      if (!from_record(*pages[i], images[i].get(), error)) return false;
    }
    if (kind_of_path(path) == FileKind::kTiff) {
      std::vector<const Tarn::Image*> list;
      // Borrowed pointers: the images vector keeps the references until the save is done.
      for (const auto& image : images) list.push_back(image.get());
      Tarn::Image::SaveTiffPages(wide(path), list);
    } else if (!images.empty()) {
      // Outside TIFF, only the first page is written.
      images[0]->Save(wide(path));
    }
    return true;
  } catch (const Tarn::BaseException& e) {
    *error = narrow(e.GetErrorDescription());
    return false;
  }
}

}  // namespace pageprep_tool
