// The host's members of Image: creation and reference counting, files,
// rectangle operations and quarter turns. See tarn/Image.h for the layouts.
//
// Quarter turns, with source width W and height H and the destination
// written as D(x, y) from the source S:
//   to the right (clockwise):       D(x, y) = S(y, H - 1 - x)
//   to the left (counter-clockwise): D(x, y) = S(W - 1 - y, x)
//   half a turn:                    D(x, y) = S(W - 1 - x, H - 1 - y)
// Each is one pass over the pixels (O(W x H)) into a new buffer.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "internal/Bitonal.h"
#include "internal/FileBytes.h"
#include "internal/QuarterTurnBits.h"
#include "internal/Raster.h"
#include "tarn/ColorConversion.h"
#include "tarn/Exceptions.h"

namespace Tarn {
namespace detail {

namespace {
// Keeps one pixel buffer per image, bitonal, gray or 24-bit colour, and loads, saves, copies,
// erases, inverts and turns it. Operations that replace the buffer build a detail::Raster first
// and hand it over through ImageAccess::Take and Adopt, which frees the old pixels, so an
// exception before that point leaves the image as it was. Bitonal rows hold eight pixels per byte
// with 1 for black, and their unused bits are kept at 0. Allocation is bounded by a process-wide
// load limit and, while a document budget is open on the thread, by what remains of that budget.
thread_local DocumentLoadBudget* t_documentBudget = nullptr;
}  // namespace

// Budgets nest as a stack through outer_: the newest one becomes the thread's current budget and
// starts with the full load limit. They must be destroyed on the same thread in reverse order,
// because the destructor simply puts outer_ back.
DocumentLoadBudget::DocumentLoadBudget() : remaining_(Image::GetLoadLimit()), outer_(t_documentBudget) {
  t_documentBudget = this;
}

DocumentLoadBudget::~DocumentLoadBudget() { t_documentBudget = outer_; }

uint64_t EffectiveLoadLimit() {
  const uint64_t limit = Image::GetLoadLimit();
  // This only reads the budget. Nothing is deducted until ChargeDocumentPixels is called, so an
  // allocation that passes this limit does not by itself lower the remainder.
  return t_documentBudget != nullptr ? std::min(limit, t_documentBudget->remaining_) : limit;
}

void ChargeDocumentPixels(uint64_t bytes) {
  DocumentLoadBudget* budget = t_documentBudget;
  if (budget == nullptr) return;
  // The test comes before the subtraction because remaining_ is unsigned and would wrap to a huge
  // allowance if more were taken than is left.
  if (bytes > budget->remaining_)
    ThrowImageError(Image::kErrorTooLarge, L"the images of the document are larger than the load limit");
  budget->remaining_ -= bytes;
}

uint32_t RowBytes(uint32_t width, uint32_t bitsPerPixel) {
  // Rounds up to whole bytes in 64 bits, since width times bits can exceed 32 bits. A bitonal row
  // of 100 pixels gives (100 + 7) / 8 = 13 bytes.
  return uint32_t((uint64_t(width) * bitsPerPixel + 7) / 8);
}

[[noreturn]] void ThrowImageError(int32_t id, const std::wstring& text) { throw ImageException(id, text); }

uint32_t PaddedRowBytes(uint32_t width, uint32_t bitsPerPixel) {
  // Rounds up to whole 32-bit units: 100 bitonal pixels give (100 + 31) / 32 * 4 = 16 bytes, where
  // RowBytes gives 13.
  return uint32_t((uint64_t(width) * bitsPerPixel + 31) / 32 * 4);
}

void AllocateRaster(Raster& raster, uint32_t width, uint32_t height, uint8_t bitsPerSample,
                    uint8_t samplesPerPixel, ePhotometricInterpretation photometric, unsigned char fill,
                    uint32_t bytesPerRow) {
  if (width == 0 || height == 0) ThrowImageError(Image::kErrorFile, L"an image without pixels");
  const uint64_t tight = (uint64_t(width) * bitsPerSample * samplesPerPixel + 7) / 8;
  // A bytesPerRow of 0, or one smaller than the pixels need, falls back to the tight length. A
  // larger one adds padding at the end of each row.
  const uint64_t rowBytes = std::max<uint64_t>(tight, bytesPerRow);
  // The side checks come first and cut the condition short, so the product is formed only for
  // sides within kMaxSide.
  if (width > Image::kMaxSide || height > Image::kMaxSide || rowBytes * height > EffectiveLoadLimit())
    ThrowImageError(Image::kErrorTooLarge, L"the image is larger than the load limit");
  size_t total = size_t(rowBytes) * height;
  raster.pixels.reset(new (std::nothrow) unsigned char[total]);
  if (!raster.pixels) ThrowImageError(Image::kErrorTooLarge, L"no memory for the image");
  // The fill covers the padding too. Resolution and format are not set here, so callers fill those
  // in before handing the raster over.
  std::memset(raster.pixels.get(), fill, total);
  raster.width = width;
  raster.height = height;
  raster.byteWidth = uint32_t(rowBytes);
  raster.bitsPerSample = bitsPerSample;
  raster.samplesPerPixel = samplesPerPixel;
  raster.photometric = photometric;
}

void InvertBits(Raster& raster) {
  // Flips the whole buffer and then marks it as min-is-white, so that 1 means black as in the
  // other bitonal images. The mask below is applied to byte byteWidth - 1, so the last pixel has
  // to lie in that byte, as it does in tightly packed rows.
  size_t total = size_t(raster.byteWidth) * raster.height;
  for (size_t i = 0; i < total; ++i) raster.pixels[i] = static_cast<unsigned char>(~raster.pixels[i]);
  raster.photometric = PI_MinIsWhite;
  uint32_t tail = raster.width % 8;
  if (tail == 0) return;
  // Padding bits past the last pixel stay 0 (white).
  unsigned char mask = static_cast<unsigned char>(0xFF << (8 - tail));
  for (uint32_t y = 0; y < raster.height; ++y)
    raster.pixels[size_t(y) * raster.byteWidth + raster.byteWidth - 1] &= mask;
}

eImageFileFormat SniffFormat(const unsigned char* b, size_t n) {
  // Each test checks the length before it looks at a byte, so short or empty input ends as
  // IFF_Unknown. TIFF is accepted in both byte orders, with 42 for the classic form and 43 for
  // BigTIFF.
  if (n >= 4 && ((b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0) ||
                 (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43))))
    return IFF_TIFF;
  if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return IFF_PNG;
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return IFF_JPEG;
  if (n >= 2 && b[0] == 'B' && b[1] == 'M') return IFF_BMP;
  return IFF_Unknown;
}

}  // namespace detail

namespace {

// Shared by all threads and therefore atomic. An open document budget keeps the limit it started
// with, but EffectiveLoadLimit also compares with the current value, so lowering the limit takes
// effect at once.
std::atomic<uint64_t> g_loadLimit{Image::kDefaultLoadLimit};

constexpr unsigned char kWhiteGray = 255;

struct Rect {
  int32_t left, top, width, height;
};

// Intersection of a rectangle with [0, w) x [0, h); width 0 when empty.
Rect Clip(Rect r, uint32_t w, uint32_t h) {
  int64_t l = std::max<int64_t>(r.left, 0), t = std::max<int64_t>(r.top, 0);
  // The right and bottom edges are summed in 64 bits because left + width can pass INT32_MAX. For
  // {-3, 0, 10, 5} in an 8 by 4 image the edges become 0, 0, 7 and 4, giving {0, 0, 7, 4}. A zero
  // or negative size ends in the empty result.
  int64_t rr = std::min<int64_t>(int64_t(r.left) + r.width, w), b = std::min<int64_t>(int64_t(r.top) + r.height, h);
  if (rr <= l || b <= t) return {0, 0, 0, 0};
  return {int32_t(l), int32_t(t), int32_t(rr - l), int32_t(b - t)};
}

// The leftmost pixel is the highest bit of its byte: x = 10 lies in byte 1 and is reached by
// shifting right by 5.
bool GetBit(const unsigned char* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
void PutBit(unsigned char* row, uint32_t x, bool black) {
  unsigned char m = static_cast<unsigned char>(0x80 >> (x & 7));
  if (black) {
    row[x >> 3] |= m;
  } else {
    row[x >> 3] &= static_cast<unsigned char>(~m);
  }
}

std::wstring ExtensionOf(const std::wstring& path) {
  size_t dot = path.find_last_of(L'.');
  size_t slash = path.find_last_of(L"\\/");
  // A dot before the last separator belongs to a directory, so "a.b/scan" has no extension. The
  // lower-casing below lets "scan.TIF" match "tif".
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return L"";
  std::wstring e = path.substr(dot + 1);
  for (auto& c : e) c = wchar_t(std::towlower(c));
  return e;
}

void WriteFileOrThrow(const std::wstring& path, const std::string& bytes) {
  if (!detail::WriteFileBytes(path, bytes))
    detail::ThrowImageError(Image::kErrorWrite, L"cannot write " + path);
}

}  // namespace

struct ImageAccess {
  static void Take(Image& image, detail::Raster& r) {
    // release() gives up the raster's ownership as Adopt takes it, so the buffer has one owner and
    // the raster's destructor does not free it.
    image.Adopt(r.pixels.release(), r.width, r.height, r.byteWidth, r.bitsPerSample, r.samplesPerPixel,
                r.photometric);
    image.xResolution_ = r.xResolution;
    image.yResolution_ = r.yResolution;
    image.fileFormat_ = r.format;
  }
};

Image::Image() = default;
Image::~Image() { FreePixels(); }

Image* Image::Create() {
  Image* image = new (std::nothrow) Image();
  if (!image) throw BaseException(5);
  image->AddRefCount();
  return image;
}

int32_t Image::AddRefCount() { return refCount_.fetch_add(1) + 1; }

int32_t Image::Release() {
  // fetch_sub returns the value before the decrement, so the new count comes from one atomic step.
  // Reading refCount_ again instead could let two threads both see zero and delete twice.
  int32_t count = refCount_.fetch_sub(1) - 1;
  if (count <= 0) delete this;
  return count;
}

void Image::SetLoadLimit(uint64_t bytes) { g_loadLimit = bytes; }
uint64_t Image::GetLoadLimit() { return g_loadLimit; }

void Image::FreePixels() {
  // The ownership flag lets BinarizeWithNivra take the buffer out of another image without a
  // second delete[]. Owned buffers must come from new[].
  if (ownsData_) delete[] data_;
  data_ = nullptr;
  ownsData_ = false;
}

void Image::Adopt(unsigned char* pixels, uint32_t width, uint32_t height, uint32_t bytesPerRow,
                  uint8_t bitsPerSample, uint8_t samplesPerPixel, ePhotometricInterpretation photometric) {
  // The old buffer goes first, so pointers obtained earlier from GetData or GetRow are dead after
  // this call, and the new pixels must not be the buffer already held.
  FreePixels();
  data_ = pixels;
  ownsData_ = true;
  width_ = width;
  height_ = height;
  byteWidth_ = bytesPerRow;
  bitsPerSample_ = bitsPerSample;
  samplesPerPixel_ = samplesPerPixel;
  photometric_ = photometric;
  planarConfig_ = PC_Contiguous;
  imageByteSize_ = int32_t(size_t(bytesPerRow) * height);
}

Image* Image::Clone(bool copyPixels) const {
  Image* copy = Create();
  if (!data_) return copy;
  try {
    // Passing byteWidth_ gives the copy the same row length as the source, which the single memcpy
    // of all rows below depends on. With copyPixels false the copy stays white.
    copy->SetupImage(width_, height_, byteWidth_, bitsPerSample_, samplesPerPixel_, xResolution_, yResolution_,
                     photometric_, fileFormat_, planarConfig_, true);
  } catch (...) {
    // Gives back the reference taken in Create, so the half-built copy does not leak when the
    // layout is refused or memory runs out.
    copy->Release();
    throw;
  }
  if (copyPixels) std::memcpy(copy->data_, data_, size_t(byteWidth_) * height_);
  copy->fileName_ = fileName_;
  copy->scalingFlags_ = scalingFlags_;
  return copy;
}

void Image::SetupImage(uint32_t width, uint32_t height, uint32_t bytesPerRow, uint8_t bitsPerSample,
                       uint8_t samplesPerPixel, float xResolution, float yResolution,
                       ePhotometricInterpretation photometric, eImageFileFormat fileFormat,
                       ePlanarConfig planarConfig, bool clear) {
  bool bilevel = bitsPerSample == 1 && samplesPerPixel == 1;
  bool gray = bitsPerSample == 8 && samplesPerPixel == 1;
  bool colour = bitsPerSample == 8 && samplesPerPixel == 3;
  if (!(bilevel || gray || colour) || planarConfig != PC_Contiguous)
    detail::ThrowImageError(kErrorUnsupported, L"unsupported pixel layout");
  const uint32_t bits = uint32_t(bitsPerSample) * samplesPerPixel;
  // Accepts 0 for the tight length, or exactly one of the two known lengths. For a colour row of 5
  // pixels these are 15 and 16 bytes.
  if (bytesPerRow != 0 && bytesPerRow != detail::RowBytes(width, bits) &&
      bytesPerRow != detail::PaddedRowBytes(width, bits))
    detail::ThrowImageError(kErrorUnsupported, L"rows must be tightly packed or padded to four bytes");
  detail::Raster r;
  // White is 0 in bitonal images, where set bits are black, and 255 per sample in gray and colour.
  unsigned char white = bilevel ? 0 : kWhiteGray;
  // The photometric interpretation follows from the layout alone, so the value passed by the
  // caller has no effect on the result.
  detail::AllocateRaster(r, width, height, bitsPerSample, samplesPerPixel,
                         bilevel ? PI_MinIsWhite : gray ? PI_MinIsBlack : PI_RGB, white, bytesPerRow);
  (void)clear;  // new pixels always start white, so that no stale memory shows
  (void)photometric;
  r.xResolution = xResolution;
  r.yResolution = yResolution;
  r.format = fileFormat;
  ImageAccess::Take(*this, r);
}

void Image::CreateBinaryImage(uint32_t width, uint32_t height, float xResolution, float yResolution) {
  SetupImage(width, height, 0, 1, 1, xResolution, yResolution, PI_MinIsWhite, IFF_Unknown, PC_Contiguous);
}
void Image::CreateGrayImage(uint32_t width, uint32_t height, float xResolution, float yResolution) {
  SetupImage(width, height, 0, 8, 1, xResolution, yResolution, PI_MinIsBlack, IFF_Unknown, PC_Contiguous);
}
void Image::CreateColorImage(uint32_t width, uint32_t height, float xResolution, float yResolution) {
  SetupImage(width, height, 0, 8, 3, xResolution, yResolution, PI_RGB, IFF_Unknown, PC_Contiguous);
}

bool Image::IsBinary() const { return data_ && bitsPerSample_ == 1 && samplesPerPixel_ == 1; }
bool Image::IsGray() const { return data_ && bitsPerSample_ == 8 && samplesPerPixel_ == 1; }
bool Image::IsColor() const { return data_ && bitsPerSample_ == 8 && samplesPerPixel_ == 3; }

void Image::LoadFromMemory(const void* bytes, size_t size, int32_t page) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  detail::Raster r;
  eImageFileFormat format = detail::SniffFormat(b, size);
  // Page numbers mean something only for TIFF. The other formats accept page 0 alone.
  if (format != IFF_TIFF && page != 0) detail::ThrowImageError(kErrorArgument, L"the file has one page only");
  switch (format) {
    case IFF_TIFF: detail::DecodeTiff(b, size, page, r); break;
    case IFF_PNG: detail::DecodePng(b, size, r); break;
    case IFF_JPEG: detail::DecodeJpeg(b, size, r); break;
    case IFF_BMP: detail::DecodeBmp(b, size, r); break;
    default: detail::ThrowImageError(kErrorUnsupported, L"not an image file of a supported kind");
  }
  // Reached only after decoding succeeded, so a broken file leaves the old picture and file name
  // in place.
  ImageAccess::Take(*this, r);
  fileName_.clear();
}

void Image::Load(const std::wstring& path, int32_t page) {
  std::string bytes;
  if (!detail::ReadFileBytes(path, bytes)) detail::ThrowImageError(kErrorFile, L"cannot read " + path);
  LoadFromMemory(bytes.data(), bytes.size(), page);
  // Must follow LoadFromMemory, which clears the name.
  fileName_ = path;
}

int32_t Image::GetPageCountOfFile(const std::wstring& path) {
  std::string bytes;
  if (!detail::ReadFileBytes(path, bytes)) detail::ThrowImageError(kErrorFile, L"cannot read " + path);
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  eImageFileFormat format = detail::SniffFormat(b, bytes.size());
  if (format == IFF_Unknown) detail::ThrowImageError(kErrorUnsupported, L"not an image file of a supported kind");
  return format == IFF_TIFF ? detail::CountTiffPages(b, bytes.size()) : 1;
}

void Image::Save(const std::wstring& path) const {
  std::wstring e = ExtensionOf(path);
  if (e == L"tif" || e == L"tiff") return Save(path, IFF_TIFF);
  if (e == L"png") return Save(path, IFF_PNG);
  if (e == L"jpg" || e == L"jpeg") return Save(path, IFF_JPEG);
  detail::ThrowImageError(kErrorUnsupported, L"no image format for the file name " + path);
}

void Image::Save(const std::wstring& path, eImageFileFormat format) const {
  std::string bytes;
  // The TIFF encoder takes an array of image pointers, and the address of this local serves as an
  // array of one.
  const Image* self = this;
  switch (format) {
    case IFF_TIFF: detail::EncodeTiffPages(&self, 1, bytes); break;
    case IFF_PNG: detail::EncodePng(*this, bytes); break;
    case IFF_JPEG: detail::EncodeJpeg(*this, detail::kJpegQuality, bytes); break;
    default: detail::ThrowImageError(kErrorUnsupported, L"images cannot be written in this format");
  }
  // The file is written only once the encoder has finished, so an encoding error leaves an
  // existing file untouched.
  WriteFileOrThrow(path, bytes);
}

void Image::SaveTiffPages(const std::wstring& path, const std::vector<const Image*>& pages) {
  if (pages.empty()) detail::ThrowImageError(kErrorArgument, L"no pages to save");
  // All pages are checked before any is encoded, so one empty page stops the save before the file
  // is opened.
  for (const Image* page : pages)
    if (!page || !page->GetData()) detail::ThrowImageError(kErrorArgument, L"an empty page cannot be saved");
  std::string bytes;
  detail::EncodeTiffPages(pages.data(), pages.size(), bytes);
  WriteFileOrThrow(path, bytes);
}

void Image::CheckSameLayout(const Image* source) const {
  if (!source || !source->data_ || !data_)
    detail::ThrowImageError(kErrorArgument, L"an empty image cannot be copied");
  if (source->bitsPerSample_ != bitsPerSample_ || source->samplesPerPixel_ != samplesPerPixel_)
    detail::ThrowImageError(kErrorArgument, L"images of different kinds cannot be copied into each other");
}

namespace {

// Copies a rectangle that lies inside both images (the caller has clipped it).
void CopyInside(const Image& source, Image& target, int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t w,
                int32_t h) {
  if (w <= 0 || h <= 0) return;
  // Both offsets must be multiples of 8. Offsets that merely agree, such as 3 and 3, take the
  // slower bit loop below.
  if (target.IsBinary() && (sx & 7) == 0 && (tx & 7) == 0) {
    // Byte-aligned rows (whole pages among them) move as bytes; the bits of
    // a last partial byte beyond the rectangle keep their value.
    const size_t whole = size_t(w) / 8;
    const unsigned rest = unsigned(w) & 7u;
    // For w = 13 there is one whole byte and rest = 5, so the mask is 0xF8 and the last three bits
    // of the target byte survive. With rest = 0 the next byte is not touched, as it may lie past
    // the end of the row.
    const unsigned char lastMask = static_cast<unsigned char>(0xFFu << (8u - rest));
    for (int32_t y = 0; y < h; ++y) {
      const unsigned char* s = source.GetRow(uint32_t(sy + y)) + size_t(sx) / 8;
      unsigned char* t = target.GetRow(uint32_t(ty + y)) + size_t(tx) / 8;
      std::memmove(t, s, whole);
      if (rest) t[whole] = static_cast<unsigned char>((t[whole] & ~lastMask) | (s[whole] & lastMask));
    }
    return;
  }
  if (target.IsBinary()) {
    for (int32_t y = 0; y < h; ++y) {
      const unsigned char* s = source.GetRow(uint32_t(sy + y));
      unsigned char* t = target.GetRow(uint32_t(ty + y));
      // White pixels are written as well as black ones, so the copy replaces what was in the
      // target and does not merge with it.
      for (int32_t x = 0; x < w; ++x) PutBit(t, uint32_t(tx + x), GetBit(s, uint32_t(sx + x)));
    }
    return;
  }
  size_t bpp = target.GetSamplesPerPixel();
  for (int32_t y = 0; y < h; ++y)
    std::memmove(target.GetRow(uint32_t(ty + y)) + size_t(tx) * bpp, source.GetRow(uint32_t(sy + y)) + size_t(sx) * bpp,
                 size_t(w) * bpp);
}

}  // namespace

// A copy of an image into itself reads from a snapshot: the rows and bits are
// copied in one direction, so an overlapping rectangle would otherwise read
// pixels it has already written (and CopyRectSafe's white fill would erase
// its own source).
namespace {

class SelfCopySource {
 public:
  SelfCopySource(const Image* source, const Image* target)
      : snapshot_(source == target ? source->Clone(true) : nullptr) {}
  ~SelfCopySource() {
    if (snapshot_) snapshot_->Release();
  }
  // The snapshot holds one reference that the destructor gives back. A copied guard would release
  // it a second time.
  SelfCopySource(const SelfCopySource&) = delete;
  SelfCopySource& operator=(const SelfCopySource&) = delete;
  const Image* Get(const Image* source) const { return snapshot_ ? snapshot_ : source; }

 private:
  Image* snapshot_;
};

}  // namespace

void Image::CopyRect(const Image* source, int32_t sourceLeft, int32_t sourceTop, int32_t left, int32_t top,
                     int32_t width, int32_t height) {
  // Must come before the snapshot and the clipping, which both use source without a null check.
  CheckSameLayout(source);
  SelfCopySource self(source, this);
  source = self.Get(source);
  Rect s = Clip({sourceLeft, sourceTop, width, height}, source->width_, source->height_);
  Rect t = Clip({left, top, width, height}, width_, height_);
  // Clipping serves as a test here: if either rectangle comes back changed, part of it lay
  // outside, and the call throws before any pixel is written. CopyRectSafe trims instead.
  bool inside = width > 0 && height > 0 && s.left == sourceLeft && s.top == sourceTop && s.width == width &&
                s.height == height && t.left == left && t.top == top && t.width == width && t.height == height;
  if (!inside) detail::ThrowImageError(kErrorArgument, L"the rectangle leaves the image");
  CopyInside(*source, *this, sourceLeft, sourceTop, left, top, width, height);
}

void Image::CopyRectSafe(const Image* source, int32_t sourceLeft, int32_t sourceTop, int32_t left, int32_t top,
                         int32_t width, int32_t height, bool fillWhite) {
  CheckSameLayout(source);
  if (width <= 0 || height <= 0) return;
  SelfCopySource self(source, this);
  source = self.Get(source);
  // Erases the whole requested target rectangle, so parts that the source does not cover end up
  // white, even when the rectangle misses the source entirely. It has to run after the snapshot is
  // taken and before the copy.
  if (fillWhite) EraseRect(left, top, width, height);
  // Clip in the source, carry the offsets over to the target, clip there.
  Rect s = Clip({sourceLeft, sourceTop, width, height}, source->width_, source->height_);
  if (s.width == 0) return;
  // Moves the target by as much as clipping cut from the source's left and top. With sourceLeft =
  // -5, left = -8 and width = 20, the source part starts at 0 with width 15, and tx becomes -8 + 5
  // = -3.
  int64_t tx = int64_t(left) + (s.left - sourceLeft), ty = int64_t(top) + (s.top - sourceTop);
  // Checked before the narrowing below, which would otherwise turn a far-off position into a wrong
  // one that might fall inside the image.
  if (tx < INT32_MIN || tx > INT32_MAX || ty < INT32_MIN || ty > INT32_MAX) return;
  Rect t = Clip({int32_t(tx), int32_t(ty), s.width, s.height}, width_, height_);
  if (t.width == 0) return;
  // What the target clip cut off is added back to the source position. In the example above the
  // target starts at 0 with width 12, so reading starts at source column 0 + (0 - (-3)) = 3.
  CopyInside(*source, *this, s.left + int32_t(t.left - tx), s.top + int32_t(t.top - ty), t.left, t.top, t.width,
             t.height);
}

void Image::EraseRect(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (!data_) return;
  Rect r = Clip({left, top, width, height}, width_, height_);
  if (r.width == 0) return;
  const bool binary = IsBinary();
  // Bitonal rows: the partial bytes at both ends are masked, the whole bytes
  // between them cleared at once.
  const uint32_t first = uint32_t(r.left), last = uint32_t(r.left + r.width - 1);
  const uint32_t firstByte = first >> 3, lastByte = last >> 3;
  // The two masks mark the bits to keep. For left = 3 and width = 10 the pixels run from 3 to 12,
  // so headKeep is 0xE0 for byte 0 and tailKeep is 0x07 for byte 1.
  const unsigned char headKeep = static_cast<unsigned char>(~(0xFFu >> (first & 7)));
  const unsigned char tailKeep = static_cast<unsigned char>(0xFFu >> ((last & 7) + 1));
  for (int32_t y = r.top; y < r.top + r.height; ++y) {
    unsigned char* row = GetRow(uint32_t(y));
    if (binary) {
      if (firstByte == lastByte) {
        // When the rectangle starts and ends in one byte, the pixels on both sides must survive,
        // so the masks are joined. Pixels 2 to 4 give 0xC0 | 0x07 = 0xC7.
        row[firstByte] &= static_cast<unsigned char>(headKeep | tailKeep);
      } else {
        row[firstByte] &= headKeep;
        // The test skips adjacent bytes, which have nothing between them.
        if (lastByte > firstByte + 1) std::memset(row + firstByte + 1, 0, lastByte - firstByte - 1);
        row[lastByte] &= tailKeep;
      }
    } else {
      std::memset(row + size_t(r.left) * samplesPerPixel_, kWhiteGray, size_t(r.width) * samplesPerPixel_);
    }
  }
}

int32_t Image::GetPixel(int32_t x, int32_t y) const {
  if (!data_ || x < 0 || y < 0 || uint32_t(x) >= width_ || uint32_t(y) >= height_)
    detail::ThrowImageError(kErrorArgument, L"the point lies outside the image");
  const unsigned char* row = GetRow(uint32_t(y));
  // The value depends on the kind of image: 1 for black and 0 for white in bitonal, 0 to 255 in
  // gray, and red, green and blue packed as 0xRRGGBB in colour. Samples 255, 128 and 0 give
  // 0xFF8000.
  if (IsBinary()) return GetBit(row, uint32_t(x));
  if (IsGray()) return row[x];
  const unsigned char* p = row + size_t(x) * 3;
  return p[0] << 16 | p[1] << 8 | p[2];
}

void Image::SetPixel(int32_t x, int32_t y, int32_t value) {
  if (!data_ || x < 0 || y < 0 || uint32_t(x) >= width_ || uint32_t(y) >= height_)
    detail::ThrowImageError(kErrorArgument, L"the point lies outside the image");
  unsigned char* row = GetRow(uint32_t(y));
  // Any value other than 0 sets black. Gray keeps only the low eight bits, so 256 is stored as 0,
  // and colour ignores the top byte.
  if (IsBinary()) return PutBit(row, uint32_t(x), value != 0);
  if (IsGray()) {
    row[x] = static_cast<unsigned char>(value);
    return;
  }
  unsigned char* p = row + size_t(x) * 3;
  p[0] = static_cast<unsigned char>(value >> 16);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value);
}

void Image::Invert() {
  if (!data_) return;
  size_t total = size_t(byteWidth_) * height_;
  for (size_t i = 0; i < total; ++i) data_[i] = static_cast<unsigned char>(~data_[i]);
  if (IsBinary()) {
    // Bits past the last pixel, and padding bytes, stay clear.
    const uint32_t last = detail::RowBytes(width_, 1) - 1;
    // The outer % 8 handles full last bytes: width 16 shifts by 0 and keeps all bits, while width
    // 13 shifts by 3 and keeps 0xF8.
    const unsigned char mask = static_cast<unsigned char>(0xFF << ((8 - width_ % 8) % 8));
    for (uint32_t y = 0; y < height_; ++y) {
      GetRow(y)[last] &= mask;
      std::fill(GetRow(y) + last + 1, GetRow(y) + byteWidth_, static_cast<unsigned char>(0));
    }
  }
}

void Image::RotateImage(eRotationInfo rotation) {
  if (!data_ || rotation == RI_None) return;
  if (rotation != RI_Right90 && rotation != RI_Left90 && rotation != RI_180)
    detail::ThrowImageError(kErrorArgument, L"unknown rotation");
  bool quarter = rotation != RI_180;
  uint32_t w = quarter ? height_ : width_, h = quarter ? width_ : height_;
  detail::Raster r;
  // The zero fill matters for bitonal images, where only black pixels are written. Gray and colour
  // pixels are all overwritten below.
  detail::AllocateRaster(r, w, h, bitsPerSample_, samplesPerPixel_, photometric_, 0);
  size_t bpp = samplesPerPixel_;
  if (IsBinary() && quarter) {
    // Eight by eight pixels at a time (the new raster starts white).
    detail::TurnBitsQuarter(data_, byteWidth_, width_, height_, r.pixels.get(), r.byteWidth,
                            rotation == RI_Right90);
  } else if (IsBinary()) {
    // Only the black pixels move: each source byte that holds ink puts its
    // set bits at their turned places (the new raster starts white).
    for (uint32_t sy = 0; sy < height_; ++sy) {
      const unsigned char* s = GetRow(sy);
      for (uint32_t byte = 0; byte < byteWidth_; ++byte) {
        if (s[byte] == 0) continue;
        for (uint32_t bit = 0; bit < 8; ++bit) {
          const uint32_t sx = byte * 8 + bit;
          // Unused bits past the last column must be skipped, because width_ - 1 - sx would wrap
          // around in unsigned arithmetic and point far outside the new raster.
          if (sx >= width_ || !((s[byte] >> (7 - bit)) & 1)) continue;
          uint32_t x, y;
          if (rotation == RI_Right90) {
            x = height_ - 1 - sy;
            y = sx;
          } else if (rotation == RI_Left90) {
            x = sy;
            y = width_ - 1 - sx;
          } else {
            x = width_ - 1 - sx;
            y = height_ - 1 - sy;
          }
          PutBit(r.pixels.get() + size_t(y) * r.byteWidth, x, true);
        }
      }
    }
  }
  // Gray and colour walk the target and look up each source pixel. For a 3 by 2 image turned
  // right, target (0, 0) reads source column 0 of row 1, so the lower left pixel moves to the
  // upper left.
  for (uint32_t y = 0; y < h && !IsBinary(); ++y) {
    unsigned char* t = r.pixels.get() + size_t(y) * r.byteWidth;
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t sx, sy;
      if (rotation == RI_Right90) {
        sx = y;
        sy = height_ - 1 - x;
      } else if (rotation == RI_Left90) {
        sx = width_ - 1 - y;
        sy = x;
      } else {
        sx = width_ - 1 - x;
        sy = height_ - 1 - y;
      }
      std::memcpy(t + x * bpp, GetRow(sy) + sx * bpp, bpp);
    }
  }
  // A quarter turn exchanges the axes, so the resolutions change places: 200 by 100 becomes 100 by
  // 200.
  float xr = quarter ? yResolution_ : xResolution_, yr = quarter ? xResolution_ : yResolution_;
  r.xResolution = xr;
  r.yResolution = yr;
  r.format = fileFormat_;
  std::wstring name = fileName_;
  // Frees the source pixels, so nothing may read the old rows after this.
  ImageAccess::Take(*this, r);
  fileName_ = name;
}

void Image::BinarizeWithNivra() {
  if (!data_ || IsBinary()) return;
  Image* bitonal = detail::ToBitonal(*this, ColorConversion::kDefaultThreshold);
  std::wstring name = fileName_;
  eImageFileFormat format = fileFormat_;
  detail::Raster r;
  r.pixels.reset(bitonal->data_);
  // The raster owns the buffer from the line above on. Without this the Release below could free
  // pixels that are about to be adopted.
  bitonal->ownsData_ = false;
  r.width = width_;
  r.height = height_;
  r.byteWidth = bitonal->byteWidth_;
  r.bitsPerSample = 1;
  r.samplesPerPixel = 1;
  r.photometric = PI_MinIsWhite;
  r.xResolution = xResolution_;
  r.yResolution = yResolution_;
  r.format = format;
  bitonal->Release();
  ImageAccess::Take(*this, r);
  fileName_ = name;
}

}  // namespace Tarn
