// The small GDI: DIB sections, memory and buffer contexts, copying, filling,
// recorded text and rectangle intersection.
#include "tarn/platform/Gdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Draws into plain byte arrays and then checks single bytes of them: the tests wrap a vector in a
// buffer context, copy or fill through it and read the vector directly. MakeDib supplies the copy
// source, a bitmap handle together with the address of its pixels, so rows can be written without
// a drawing call. A pixel takes three bytes throughout, but bitmap rows are padded while the
// window rows are not.
struct Dib {
  HBITMAP bitmap;
  uint8_t* bits;
};

Dib MakeDib(int width, int height) {
  std::vector<uint8_t> block(1064, 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
  info->bmiHeader.biSize = 40;
  info->bmiHeader.biWidth = width;
  // A positive height makes the section bottom-up, which the row order in the first test depends
  // on.
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  return {bitmap, static_cast<uint8_t*>(bits)};
}

TEST(GdiTest, BottomUpSectionLandsUprightInTheBuffer) {
  // 3 x 2 bitmap, bottom-up: the first row in memory is the bottom row.
  Dib dib = MakeDib(3, 2);
  ASSERT_NE(dib.bitmap, nullptr);
  const int rowBytes = 12;  // 9 bytes padded to 4
  for (int x = 0; x < 3; ++x) {
    dib.bits[x * 3] = static_cast<uint8_t>(10 + x);              // bottom row
    dib.bits[rowBytes + x * 3] = static_cast<uint8_t>(20 + x);   // top row
  }
  HDC memory = CreateCompatibleDC(nullptr);
  // The context's former object is kept because the bitmap can be deleted only after something
  // else is selected in its place.
  HGDIOBJ previous = SelectObject(memory, dib.bitmap);
  ASSERT_NE(previous, nullptr);
  EXPECT_FALSE(DeleteObject(dib.bitmap));  // still selected

  std::vector<uint8_t> window(5 * 4 * 3, 0x55);
  HDC target = tarn::platform::CreateBufferDC(window.data(), 5, 4, 15);
  // Copied to (3, 1); the part beyond the window's right edge is cut.
  ASSERT_TRUE(BitBlt(target, 3, 1, 3, 2, memory, 0, 0, SRCCOPY));
  const auto at = [&](int x, int y) { return window[y * 15 + x * 3]; };
  // The top row lies second in memory, so (3, 1) gets 20 from bits[12]. The third source pixel
  // would fall on x = 5 and is dropped.
  EXPECT_EQ(at(3, 1), 20);
  EXPECT_EQ(at(4, 1), 21);
  EXPECT_EQ(at(3, 2), 10);
  EXPECT_EQ(at(4, 2), 11);
  EXPECT_EQ(at(2, 1), 0x55);
  EXPECT_EQ(at(3, 3), 0x55);
  EXPECT_FALSE(BitBlt(target, 0, 0, 1, 1, memory, 0, 0, 0));  // only source copy

  SelectObject(memory, previous);
  EXPECT_TRUE(DeleteObject(dib.bitmap));
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_TRUE(DeleteDC(target));
}

TEST(GdiTest, SectionsOtherThanUncompressed24BitAreRefused) {
  std::vector<uint8_t> block(1064, 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
  info->bmiHeader = BITMAPINFOHEADER{40, 4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  // Starts non-null, so the null check below proves that a refused call clears the pointer.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  // With the bit count valid again, the zero width alone must cause the refusal.
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biWidth = 0;
  EXPECT_EQ(CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiTest, FillRectPaintsTheClippedRectangleAndTextIsRecorded) {
  std::vector<uint8_t> window(4 * 3 * 3, 0);
  HDC dc = tarn::platform::CreateBufferDC(window.data(), 4, 3, 12);
  // Reaches past the 4 x 3 window; clipped, it covers x 2 to 3 and y 1 to 2.
  const RECT rect{2, 1, 10, 10};
  EXPECT_EQ(FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(window[y * 12 + x * 3 + 2], (x >= 2 && y >= 1) ? 0xFF : 0) << x << "," << y;
    }
  }
  EXPECT_TRUE(TextOutW(dc, 9, -3, L"Hello world", 5));
  const auto texts = tarn::platform::RecordedTexts(dc);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].x, 9);
  EXPECT_EQ(texts[0].y, -3);
  EXPECT_EQ(texts[0].text, L"Hello");
  DeleteDC(dc);
}

TEST(GdiTest, IntersectRect) {
  struct Case {
    RECT a, b, expected;
    BOOL overlap;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, TRUE},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, TRUE},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, FALSE},  // touching edges
      {{0, 0, 10, 10}, {-5, -5, -1, -1}, {0, 0, 0, 0}, FALSE},
  };
  for (const Case& c : cases) {
    // Starts non-zero, so a miss must write the zeros itself.
    RECT result{1, 1, 1, 1};
    EXPECT_EQ(IntersectRect(&result, &c.a, &c.b), c.overlap);
    EXPECT_EQ(result.left, c.expected.left);
    EXPECT_EQ(result.top, c.expected.top);
    EXPECT_EQ(result.right, c.expected.right);
    EXPECT_EQ(result.bottom, c.expected.bottom);
  }
}

}  // namespace
