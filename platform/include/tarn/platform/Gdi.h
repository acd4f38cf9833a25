// A small GDI: device contexts over 24-bit pixel surfaces, enough to render a
// page into a memory bitmap and copy it into a window's device context.
//
// Surfaces are 24 bits a pixel, three bytes in the order the drawing code
// wrote them, rows padded to four bytes. A DIB section is bottom-up when its
// header gives a positive height (the first row in memory is the bottom row
// on screen) and top-down when the height is negative; only uncompressed
// 24-bit sections are made. Coordinates are logical pixels with (0, 0) at the
// top left, whatever the row order in memory.
// - A memory device context (CreateCompatibleDC) draws into the bitmap
//   selected into it; it starts with a 1 x 1 stock bitmap, as on Windows.
// - A buffer device context (CreateBufferDC) draws into a caller's top-down
//   pixel buffer; it stands for a window's device context, so that a caller
//   can read what was drawn.
// - BitBlt copies with SRCCOPY only, clipped to both surfaces; FillRect paints
//   with the stock brushes (white, black); TextOutW draws no glyphs: each
//   call is recorded with its position and text (RecordedTexts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

using HDC = void*;
using HGDIOBJ = void*;
using HBITMAP = void*;
using HBRUSH = void*;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using RECTL = RECT;
using LPRECT = RECT*;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

static_assert(sizeof(BITMAPINFOHEADER) == 40, "the bitmap header is 40 bytes");
static_assert(sizeof(RGBQUAD) == 4, "a colour entry is 4 bytes");

#define BI_RGB 0u
#define DIB_RGB_COLORS 0u
#define SRCCOPY 0x00CC0020u
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4

TARN_C_EXPORT HDC CreateCompatibleDC(HDC dc);
TARN_C_EXPORT BOOL DeleteDC(HDC dc);
TARN_C_EXPORT HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                       HANDLE section, DWORD offset);
TARN_C_EXPORT HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
TARN_C_EXPORT BOOL DeleteObject(HGDIOBJ object);
TARN_C_EXPORT HGDIOBJ GetStockObject(int which);
TARN_C_EXPORT BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source,
                          int sourceX, int sourceY, DWORD rop);
TARN_C_EXPORT int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
TARN_C_EXPORT BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
// The intersection of two rectangles; an empty result (and FALSE) when they
// do not overlap.
TARN_C_EXPORT BOOL IntersectRect(RECT* result, const RECT* first, const RECT* second);

namespace tarn::platform {

// A device context over the caller's pixel buffer: width x height pixels of
// three bytes, rows top first, bytesPerRow apart. The buffer must outlive
// the context; DeleteDC frees the context only.
TARN_EXPORT HDC CreateBufferDC(uint8_t* pixels, int width, int height, int bytesPerRow);

struct RecordedText {
  int x;
  int y;
  std::wstring text;
};
// The texts written to the device context with TextOutW, in order.
TARN_EXPORT std::vector<RecordedText> RecordedTexts(HDC dc);

}  // namespace tarn::platform
