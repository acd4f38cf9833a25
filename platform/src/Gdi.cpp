// The small GDI (see Gdi.h).
#include "tarn/platform/Gdi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "tarn/platform/Errors.h"

namespace {

// Keeps device contexts, 24-bit bitmaps and brushes as plain heap objects and draws into memory
// without a display. A handle is a pointer to an object that begins with a kind tag, and As checks
// that tag before a call uses the object. Drawing calls take a Surface from Dc::Target, cut the
// rectangle with Clip and then write bytes through Surface::Pixel, which checks no range itself.
// Text is not drawn but stored in its context, where RecordedTexts reads it.
struct Surface {
  uint8_t* base = nullptr;
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  bool bottomUp = false;

  uint8_t* Pixel(int x, int y) const {
    const int row = bottomUp ? height - 1 - y : y;
    return base + static_cast<size_t>(row) * static_cast<size_t>(rowBytes) +
           static_cast<size_t>(x) * 3;
  }
};

enum class Kind { kBitmap, kBrush, kDc };

// There is no virtual destructor, so an object must be deleted through its real type, as DeleteDC
// and DeleteObject do.
struct GdiObject {
  explicit GdiObject(Kind k) : kind(k) {}
  Kind kind;
  bool stock = false;
};

// surface.base points into pixels, so the vector must not be resized once the surface is set.
struct Bitmap : GdiObject {
  Bitmap() : GdiObject(Kind::kBitmap) {}
  std::vector<uint8_t> pixels;
  Surface surface;
  bool selected = false;
};

// One byte fills all three colour channels, so a brush is a shade of grey. The constructor marks
// it stock, and DeleteObject relies on that: whatever passes its stock test is a Bitmap.
struct Brush : GdiObject {
  Brush(uint8_t v) : GdiObject(Kind::kBrush), value(v) { stock = true; }
  uint8_t value;
};

struct Dc : GdiObject {
  Dc() : GdiObject(Kind::kDc) {}
  Bitmap* bitmap = nullptr;  // memory context: the selected bitmap
  Surface buffer;            // buffer context
  bool isBuffer = false;
  std::vector<tarn::platform::RecordedText> texts;

  // The Surface is returned by value, but its base still points at the shared pixels.
  Surface Target() const { return isBuffer ? buffer : bitmap->surface; }
};

Bitmap& StockBitmap() {
  static Bitmap* bitmap = [] {
    auto* b = new Bitmap;
    b->stock = true;
    b->pixels.assign(4, 0);
    // A row of one pixel takes 3 bytes, padded to 4.
    b->surface = Surface{b->pixels.data(), 1, 1, 4, false};
    return b;
  }();
  return *bitmap;
}

Brush& WhiteBrush() {
  static Brush* brush = new Brush(0xFF);
  return *brush;
}

Brush& BlackBrush() {
  static Brush* brush = new Brush(0x00);
  return *brush;
}

// Gives null for a null handle or another kind. Any other pointer must be to a live GdiObject,
// since its kind is read.
template <typename T>
T* As(void* handle, Kind kind) {
  auto* object = static_cast<GdiObject*>(handle);
  if (object == nullptr || object->kind != kind) return nullptr;
  return static_cast<T*>(object);
}

// The part of the rectangle (x, y, width, height) inside the surface.
bool Clip(const Surface& surface, int& x, int& y, int& width, int& height) {
  int64_t left = x, top = y, w = width, h = height;
  // With x = -5 and width = 20, the width becomes 15 and left becomes 0.
  if (left < 0) { w += left; left = 0; }
  if (top < 0) { h += top; top = 0; }
  w = std::min<int64_t>(w, surface.width - left);
  h = std::min<int64_t>(h, surface.height - top);
  // A rectangle wholly outside ends here, with the caller's values untouched.
  if (w <= 0 || h <= 0) return false;
  x = static_cast<int>(left);
  y = static_cast<int>(top);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

}  // namespace

HDC CreateCompatibleDC(HDC) {
  auto* dc = new (std::nothrow) Dc;
  if (dc == nullptr) return nullptr;
  // A new context starts with the shared 1x1 bitmap, so Target has a surface before anything is
  // selected.
  dc->bitmap = &StockBitmap();
  return dc;
}

BOOL DeleteDC(HDC handle) {
  Dc* dc = As<Dc>(handle, Kind::kDc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The bitmap outlives the context; clearing the mark lets DeleteObject free it. Buffer contexts
  // have no bitmap.
  if (dc->bitmap != nullptr) dc->bitmap->selected = false;
  delete dc;
  return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // Widened before negation, because the lowest 32-bit value has no positive counterpart in 32
  // bits.
  const int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || height == 0 ||
      header.biPlanes != 1 || header.biBitCount != 24 || header.biCompression != BI_RGB ||
      header.biWidth > 100000 || height > 100000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets (120 + 31) / 32
  // * 4 = 16.
  const int rowBytes = static_cast<int>(((int64_t(header.biWidth) * 24 + 31) / 32) * 4);
  auto* bitmap = new (std::nothrow) Bitmap;
  if (bitmap == nullptr) return nullptr;
  try {
    bitmap->pixels.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    delete bitmap;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A positive biHeight means that the bottom row comes first in memory; a negative one means the
  // top row does.
  bitmap->surface = Surface{bitmap->pixels.data(), header.biWidth, static_cast<int>(height),
                            rowBytes, header.biHeight > 0};
  // The caller writes straight into the bitmap's own memory, which is gone after DeleteObject.
  if (bits != nullptr) *bits = bitmap->pixels.data();
  return bitmap;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  Dc* dc = As<Dc>(handle, Kind::kDc);
  Bitmap* bitmap = As<Bitmap>(object, Kind::kBitmap);
  // Brushes are not stored in the context, as FillRect gets its brush as an argument.
  if (dc != nullptr && As<Brush>(object, Kind::kBrush) != nullptr) return object;
  // A bitmap can be in one context at a time, though selecting it again into the same context is
  // allowed.
  if (dc == nullptr || dc->isBuffer || bitmap == nullptr || (bitmap->selected && dc->bitmap != bitmap)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Bitmap* previous = dc->bitmap;
  // Cleared before the new mark is set, so that reselecting the same bitmap leaves it marked.
  previous->selected = false;
  dc->bitmap = bitmap;
  if (!bitmap->stock) bitmap->selected = true;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto* gdi = static_cast<GdiObject*>(object);
  if (gdi == nullptr || gdi->kind == Kind::kDc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Stock objects are shared, so deleting one succeeds and does nothing.
  if (gdi->stock) return TRUE;
  Bitmap* bitmap = As<Bitmap>(object, Kind::kBitmap);
  if (bitmap->selected) return FALSE;  // still selected into a context
  delete bitmap;
  return TRUE;
}

HGDIOBJ GetStockObject(int which) {
  if (which == WHITE_BRUSH) return &WhiteBrush();
  if (which == BLACK_BRUSH) return &BlackBrush();
  return nullptr;
}

BOOL BitBlt(HDC destinationHandle, int x, int y, int width, int height, HDC sourceHandle,
            int sourceX, int sourceY, DWORD rop) {
  Dc* destination = As<Dc>(destinationHandle, Kind::kDc);
  Dc* source = As<Dc>(sourceHandle, Kind::kDc);
  if (destination == nullptr || source == nullptr || rop != SRCCOPY || width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Surface to = destination->Target();
  const Surface from = source->Target();
  // Clip the source rectangle, then the destination, moving both together.
  int sx = sourceX, sy = sourceY, w = width, h = height;
  int dx = x, dy = y;
  const int beforeX = sx, beforeY = sy;
  // A copy with nothing visible still counts as success.
  if (!Clip(from, sx, sy, w, h)) return TRUE;
  // The destination moves by as much as the source was cut: with sourceX = -3, x = 10 and width =
  // 8, sx becomes 0, w becomes 5 and dx becomes 13.
  dx += sx - beforeX;
  dy += sy - beforeY;
  const int beforeDx = dx, beforeDy = dy;
  if (!Clip(to, dx, dy, w, h)) return TRUE;
  sx += dx - beforeDx;
  sy += dy - beforeDy;
  for (int row = 0; row < h; ++row) {
    // Both contexts may share one surface, so the two spans of a row can overlap, which memcpy
    // does not allow.
    std::memmove(to.Pixel(dx, dy + row), from.Pixel(sx, sy + row), static_cast<size_t>(w) * 3);
  }
  return TRUE;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
  Dc* dc = As<Dc>(handle, Kind::kDc);
  Brush* brush = As<Brush>(brushHandle, Kind::kBrush);
  if (dc == nullptr || rect == nullptr || brush == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const Surface surface = dc->Target();
  int x = rect->left, y = rect->top;
  // Sides beyond any surface are cut first, so that the clipping stays in range.
  constexpr int64_t kLimit = 1 << 30;
  // The right and bottom sides are exclusive. An inverted rectangle gets size 0, paints nothing
  // and still returns 1.
  int w = static_cast<int>(std::clamp<int64_t>(int64_t(rect->right) - rect->left, 0, kLimit));
  int h = static_cast<int>(std::clamp<int64_t>(int64_t(rect->bottom) - rect->top, 0, kLimit));
  if (Clip(surface, x, y, w, h)) {
    for (int row = 0; row < h; ++row) std::memset(surface.Pixel(x, y + row), brush->value, size_t(w) * 3);
  }
  return 1;
}

BOOL TextOutW(HDC handle, int x, int y, LPCWSTR text, int length) {
  Dc* dc = As<Dc>(handle, Kind::kDc);
  if (dc == nullptr || (text == nullptr && length > 0) || length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Copies exactly length characters, so the text needs no terminator.
  dc->texts.push_back({x, y, std::wstring(text, static_cast<size_t>(length))});
  return TRUE;
}

BOOL IntersectRect(RECT* result, const RECT* first, const RECT* second) {
  if (result == nullptr || first == nullptr || second == nullptr) return FALSE;
  // Built in a local first, so result may be the same object as first or second.
  const RECT r{std::max(first->left, second->left), std::max(first->top, second->top),
               std::min(first->right, second->right), std::min(first->bottom, second->bottom)};
  // Rectangles that only touch, such as right = 10 against left = 10, do not intersect.
  if (r.left >= r.right || r.top >= r.bottom) {
    *result = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *result = r;
  return TRUE;
}

namespace tarn::platform {

// The pixels stay the caller's and must outlive the context; DeleteDC frees only the Dc. Rows run
// top-down, and bytesPerRow may include padding.
HDC CreateBufferDC(uint8_t* pixels, int width, int height, int bytesPerRow) {
  if (pixels == nullptr || width <= 0 || height <= 0 || bytesPerRow < width * 3) return nullptr;
  auto* dc = new (std::nothrow) Dc;
  if (dc == nullptr) return nullptr;
  dc->isBuffer = true;
  dc->buffer = Surface{pixels, width, height, bytesPerRow, false};
  return dc;
}

std::vector<RecordedText> RecordedTexts(HDC handle) {
  Dc* dc = As<Dc>(handle, Kind::kDc);
  return dc == nullptr ? std::vector<RecordedText>{} : dc->texts;
}

}  // namespace tarn::platform
