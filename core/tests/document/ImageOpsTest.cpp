// Image operations on all three kinds: quarter turns against a hand-made
// 2 x 3 image, rectangle copies (the safe one clips), erasing, copies that
// share pixels, and the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"

namespace {

using Tarn::Image;

using tarn::testing::ImageRef;

// Makes a kind (0 bitonal, 1 gray, 2 colour) of the given size.
void Make(Image* image, int kind, uint32_t w, uint32_t h, float xdpi = 200, float ydpi = 300) {
  tarn::testing::MakeBlankPage(image, static_cast<tarn::testing::PageKind>(kind), w, h, xdpi, ydpi);
}

// A value that identifies pixel number n in each kind; bitonal images can
// only tell two values, so they use the parity.
int32_t Value(int kind, int n) { return kind == 0 ? n % 2 : kind == 1 ? (n * 37 + 11) & 0xFF : 0x010203 * (n + 1); }
constexpr int32_t kWhite[3] = {0, 255, 0xFFFFFF};

class ImageKinds : public ::testing::TestWithParam<int> {};

// The hand-made image, 2 wide and 3 high:
//   a b
//   c d
//   e f
// turned right (clockwise) it reads  e c a / f d b;
// turned left (counter-clockwise)    b d f / a c e;
// turned half                        f e / d c / b a.
TEST_P(ImageKinds, QuarterTurnsFollowTheHandMadeImage) {
  int kind = GetParam();
  struct Case {
    Tarn::eRotationInfo rotation;
    uint32_t w, h;
    std::vector<int> order;  // source pixel number (a=0 .. f=5) at each destination pixel, row by row
  };
  const Case cases[] = {
      {Tarn::RI_Right90, 3, 2, {4, 2, 0, 5, 3, 1}},
      {Tarn::RI_Left90, 3, 2, {1, 3, 5, 0, 2, 4}},
      {Tarn::RI_180, 2, 3, {5, 4, 3, 2, 1, 0}},
      {Tarn::RI_None, 2, 3, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    ImageRef image;
    Make(image.get(), kind, 2, 3);
    for (int n = 0; n < 6; ++n) image->SetPixel(n % 2, n / 2, Value(kind, n));
    image->RotateImage(c.rotation);
    ASSERT_EQ(image->GetImageWidth(), c.w);
    ASSERT_EQ(image->GetImageHeight(), c.h);
    bool quarter = c.rotation == Tarn::RI_Right90 || c.rotation == Tarn::RI_Left90;
    EXPECT_FLOAT_EQ(image->GetXResolution(), quarter ? 300.0f : 200.0f);
    EXPECT_FLOAT_EQ(image->GetYResolution(), quarter ? 200.0f : 300.0f);
    for (uint32_t i = 0; i < c.w * c.h; ++i)
      EXPECT_EQ(image->GetPixel(int32_t(i % c.w), int32_t(i / c.w)), Value(kind, c.order[i]))
          << "rotation " << c.rotation << " pixel " << i;
  }
}

TEST_P(ImageKinds, FourQuarterTurnsGiveTheImageBack) {
  int kind = GetParam();
  ImageRef image;
  Make(image.get(), kind, 13, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 13; ++x) image->SetPixel(x, y, Value(kind, x * 5 + y));
  Image* before = image->Clone(true);
  for (int i = 0; i < 4; ++i) image->RotateImage(Tarn::RI_Left90);
  image->RotateImage(Tarn::RI_Right90);
  image->RotateImage(Tarn::RI_Left90);
  ASSERT_EQ(image->GetImageWidth(), 13u);
  EXPECT_EQ(0, std::memcmp(before->GetData(), image->GetData(), size_t(before->GetByteWidth()) * 5));
  before->Release();
}

TEST_P(ImageKinds, NewImagesAreWhite) {
  int kind = GetParam();
  ImageRef image;
  Make(image.get(), kind, 9, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 9; ++x) ASSERT_EQ(image->GetPixel(x, y), kWhite[kind]);
}

TEST_P(ImageKinds, CopyRectCopiesInsideAndRefusesOutside) {
  int kind = GetParam();
  ImageRef source, target;
  Make(source.get(), kind, 10, 8);
  Make(target.get(), kind, 12, 12);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 10; ++x) source->SetPixel(x, y, Value(kind, x + 10 * y));
  target->CopyRect(source.get(), 2, 3, 5, 6, 4, 3);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      bool inside = x >= 5 && x < 9 && y >= 6 && y < 9;
      int32_t expected = inside ? Value(kind, (x - 5 + 2) + 10 * (y - 6 + 3)) : kWhite[kind];
      ASSERT_EQ(target->GetPixel(x, y), expected) << x << "," << y;
    }
  EXPECT_THROW(target->CopyRect(source.get(), 8, 0, 0, 0, 4, 2), Tarn::ImageException);
  EXPECT_THROW(target->CopyRect(source.get(), 0, 0, 10, 0, 4, 2), Tarn::ImageException);
  EXPECT_THROW(target->CopyRect(source.get(), -1, 0, 0, 0, 4, 2), Tarn::ImageException);
}

TEST_P(ImageKinds, CopyRectSafeClipsAndPaintsTheRestWhite) {
  int kind = GetParam();
  ImageRef source, target;
  Make(source.get(), kind, 6, 6);
  Make(target.get(), kind, 8, 8);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) source->SetPixel(x, y, Value(kind, x + 6 * y));
  for (bool fill : {false, true}) {
    // Target starts black (or a marker) so that the white fill shows.
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) target->SetPixel(x, y, kind == 0 ? 1 : 7);
    // The rectangle starts 2 left of and 1 above the source and runs past its
    // right edge, and past the target's bottom.
    target->CopyRectSafe(source.get(), -2, -1, 1, 2, 10, 9, fill);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        int32_t sx = x - 1 - 2, sy = y - 2 - 1;
        bool inRect = x >= 1 && y >= 2;
        bool hasSource = inRect && sx >= 0 && sx < 6 && sy >= 0 && sy < 6;
        int32_t expected = hasSource ? Value(kind, sx + 6 * sy)
                           : inRect && fill ? kWhite[kind]
                                            : (kind == 0 ? 1 : 7);
        ASSERT_EQ(target->GetPixel(x, y), expected) << "fill " << fill << " at " << x << "," << y;
      }
  }
}

// Copying a rectangle of an image onto an overlapping place of the same
// image moves the original pixels, as a copy from a second image would.
TEST_P(ImageKinds, CopyIntoItselfReadsTheOriginalPixels) {
  int kind = GetParam();
  constexpr int32_t kSide = 9;
  for (bool safe : {false, true}) {
    ImageRef image, original;
    Make(image.get(), kind, kSide, kSide);
    Make(original.get(), kind, kSide, kSide);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        image->SetPixel(x, y, Value(kind, x + kSide * y));
        original->SetPixel(x, y, Value(kind, x + kSide * y));
      }
    // A 6 x 6 block moved 2 right and 1 down overlaps itself.
    if (safe)
      image->CopyRectSafe(image.get(), 1, 1, 3, 2, 6, 6, true);
    else
      image->CopyRect(image.get(), 1, 1, 3, 2, 6, 6);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        bool inside = x >= 3 && y >= 2 && y < 8;
        int32_t expected = inside ? Value(kind, (x - 2) + kSide * (y - 1)) : original->GetPixel(x, y);
        ASSERT_EQ(image->GetPixel(x, y), expected) << "safe " << safe << " at " << x << "," << y;
      }
  }
}

TEST_P(ImageKinds, EraseRectClipsToTheImage) {
  int kind = GetParam();
  ImageRef image;
  Make(image.get(), kind, 7, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) image->SetPixel(x, y, kind == 0 ? 1 : 3);
  image->EraseRect(4, -2, 10, 4);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x)
      ASSERT_EQ(image->GetPixel(x, y), x >= 4 && y < 2 ? kWhite[kind] : (kind == 0 ? 1 : 3)) << x << "," << y;
  image->EraseRect(100, 100, 5, 5);  // entirely outside: nothing happens
  image->EraseRect(0, 0, -3, 2);
  EXPECT_EQ(image->GetPixel(0, 0), kind == 0 ? 1 : 3);
}

// Rows padded to four bytes, as image records and the PDF library's page
// images have them: every pixel reads back through the row length, turns,
// copies and files keep the pixels, and the padding holds no pixels.
TEST_P(ImageKinds, RowsPaddedToFourBytesCarryThePixels) {
  const int kind = GetParam();
  constexpr uint32_t kWidth = 5, kHeight = 3;
  const uint8_t bits[3] = {1, 8, 8}, samples[3] = {1, 1, 3};
  const Tarn::ePhotometricInterpretation photometric[3] = {Tarn::PI_MinIsWhite, Tarn::PI_MinIsBlack, Tarn::PI_RGB};
  const uint32_t tight[3] = {1, 5, 15}, padded[3] = {4, 8, 16};
  ImageRef image;
  for (uint32_t refused : {tight[kind] + 1 == padded[kind] ? padded[kind] + 1 : tight[kind] + 1, padded[kind] + 4}) {
    EXPECT_THROW(image->SetupImage(kWidth, kHeight, refused, bits[kind], samples[kind], 200, 200, photometric[kind],
                                   Tarn::IFF_Unknown, Tarn::PC_Contiguous),
                 Tarn::ImageException)
        << refused;
  }
  image->SetupImage(kWidth, kHeight, padded[kind], bits[kind], samples[kind], 200, 300, photometric[kind],
                    Tarn::IFF_Unknown, Tarn::PC_Contiguous);
  ASSERT_EQ(image->GetByteWidth(), padded[kind]);
  EXPECT_EQ(image->GetImageByteSize(), int64_t(padded[kind]) * kHeight);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) image->SetPixel(int32_t(x), int32_t(y), Value(kind, int(y * kWidth + x)));
  auto expectPixels = [&](Image& got, bool turned) {
    ASSERT_EQ(got.GetImageWidth(), kWidth);
    ASSERT_EQ(got.GetImageHeight(), kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint32_t sx = turned ? kWidth - 1 - x : x, sy = turned ? kHeight - 1 - y : y;
        EXPECT_EQ(got.GetPixel(int32_t(x), int32_t(y)), Value(kind, int(sy * kWidth + sx))) << x << "," << y;
      }
    }
  };
  expectPixels(*image.get(), false);
  ImageRef copy{image->Clone(true)};
  EXPECT_EQ(copy->GetByteWidth(), padded[kind]);
  expectPixels(*copy.get(), false);
  copy->RotateImage(Tarn::RI_180);
  expectPixels(*copy.get(), true);
  tarn::testing::TempFolder folder;
  for (const char* name : {"padded.tif", "padded.png"}) {
    const std::wstring path = folder.File(name).wstring();
    image->Save(path);
    ImageRef loaded;
    loaded->Load(path);
    expectPixels(*loaded.get(), false);
  }
  if (kind == 0) {
    image->Invert();
    for (uint32_t y = 0; y < kHeight; ++y) {
      const unsigned char* row = image->GetRow(y);
      EXPECT_EQ(row[0] & 0x07, 0) << "bits past the last pixel";
      EXPECT_EQ(row[1] | row[2] | row[3], 0) << "padding";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageKinds, ::testing::Values(0, 1, 2));

TEST(ImageOps, CopyRectRefusesImagesOfDifferentKinds) {
  ImageRef bitonal, gray;
  bitonal->CreateBinaryImage(4, 4, 200, 200);
  gray->CreateGrayImage(4, 4, 200, 200);
  EXPECT_THROW(gray->CopyRect(bitonal.get(), 0, 0, 0, 0, 2, 2), Tarn::ImageException);
  EXPECT_THROW(gray->CopyRectSafe(bitonal.get(), 0, 0, 0, 0, 2, 2, true), Tarn::ImageException);
  EXPECT_THROW(gray->CopyRect(nullptr, 0, 0, 0, 0, 2, 2), Tarn::ImageException);
}

TEST(ImageOps, CopySharesThePixelsOfTheSource) {
  Image* image = Image::Create();
  image->CreateGrayImage(5, 5, 100, 100);
  Image* copy = new Image(*image);  // the copy is heap-made and released like any image
  copy->AddRefCount();
  EXPECT_EQ(copy->GetData(), image->GetData());
  EXPECT_EQ(copy->GetImageWidth(), 5u);
  image->SetPixel(1, 1, 9);
  EXPECT_EQ(copy->GetPixel(1, 1), 9);
  copy->Release();  // does not free the shared pixels
  EXPECT_EQ(image->GetPixel(1, 1), 9);
  image->Release();
}

TEST(ImageOps, BitonalPaddingStaysWhiteAfterInvert) {
  ImageRef image;
  image->CreateBinaryImage(3, 2, 200, 200);
  image->Invert();
  EXPECT_EQ(image->GetPixel(2, 1), 1);
  EXPECT_EQ(image->GetData()[0], 0xE0);
}

TEST(ImageOps, PointsOutsideTheImageAreRefused) {
  ImageRef image;
  image->CreateGrayImage(3, 3, 200, 200);
  EXPECT_THROW(image->GetPixel(3, 0), Tarn::ImageException);
  EXPECT_THROW(image->GetPixel(0, -1), Tarn::ImageException);
  EXPECT_THROW(image->SetPixel(-1, 0, 0), Tarn::ImageException);
}

TEST(ImageOps, UnsupportedLayoutsAreRefused) {
  ImageRef image;
  EXPECT_THROW(image->SetupImage(4, 4, 0, 16, 1, 200, 200, Tarn::PI_MinIsBlack, Tarn::IFF_Unknown,
                                 Tarn::PC_Contiguous),
               Tarn::ImageException);
  EXPECT_THROW(image->CreateGrayImage(0, 4, 200, 200), Tarn::ImageException);
  EXPECT_THROW(image->CreateGrayImage(Image::kMaxSide + 1, 1, 200, 200), Tarn::ImageException);
}


// Bitonal copies between byte-aligned places move whole bytes: the bits of
// the target around the rectangle, also inside its last byte, keep their value.
TEST(ImageOps, AlignedBitonalCopiesKeepTheBitsAround) {
  ImageRef source, target;
  source->CreateBinaryImage(41, 6, 300, 300);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 41; ++x) source->SetPixel(x, y, (x * 7 + y * 3) % 5 < 2);
  }
  for (int32_t width = 1; width <= 25; ++width) {
    for (const int32_t sx : {0, 8}) {
      target->CreateBinaryImage(41, 6, 300, 300);
      for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 41; ++x) target->SetPixel(x, y, 1);
      }
      target->CopyRect(source.get(), sx, 1, 16, 2, width, 3);
      for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 41; ++x) {
          const bool inside = x >= 16 && x < 16 + width && y >= 2 && y < 5;
          const int32_t expected = inside ? source->GetPixel(sx + x - 16, y - 1) : 1;
          ASSERT_EQ(target->GetPixel(x, y), expected) << "width " << width << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace

namespace {

// A bitonal image of pseudo-random ink, 37 x 23 (rows end in a partial byte).
void Speckled(Image* image) {
  tarn::testing::MakeBlankPage(image, tarn::testing::PageKind::kBitonal, 37, 23, 300, 300);
  uint32_t state = 99;
  for (int32_t y = 0; y < 23; ++y)
    for (int32_t x = 0; x < 37; ++x) {
      state = state * 1103515245u + 12345u;
      if ((state >> 16) & 1) image->SetPixel(x, y, 1);
    }
}

// Erasing whole and partial bytes clears exactly the rectangle's pixels.
TEST(BitonalOps, EraseRectClearsExactlyItsPixels) {
  for (int32_t left : {0, 1, 7, 8, 9, 15, 30}) {
    for (int32_t width : {1, 2, 6, 7, 8, 9, 17, 40}) {
      ImageRef image, before;
      Speckled(image.get());
      Speckled(before.get());
      image->EraseRect(left, 3, width, 5);
      for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x) {
          const bool inside = x >= left && x < left + width && y >= 3 && y < 8;
          ASSERT_EQ(image->GetPixel(x, y), inside ? 0 : before->GetPixel(x, y)) << left << " " << width << " " << x;
        }
    }
  }
}

// Each turn of a bitonal image puts every pixel where the turn takes it.
TEST(BitonalOps, QuarterAndHalfTurnsMoveEveryPixel) {
  for (auto rotation : {Tarn::RI_Right90, Tarn::RI_Left90, Tarn::RI_180}) {
    ImageRef image, source;
    Speckled(image.get());
    Speckled(source.get());
    image->RotateImage(rotation);
    const bool quarter = rotation != Tarn::RI_180;
    ASSERT_EQ(image->GetImageWidth(), quarter ? 23u : 37u);
    for (int32_t sy = 0; sy < 23; ++sy)
      for (int32_t sx = 0; sx < 37; ++sx) {
        const int32_t x = rotation == Tarn::RI_Right90 ? 22 - sy : rotation == Tarn::RI_Left90 ? sy : 36 - sx;
        const int32_t y = rotation == Tarn::RI_Right90 ? sx : rotation == Tarn::RI_Left90 ? 36 - sx : 22 - sy;
        ASSERT_EQ(image->GetPixel(x, y), source->GetPixel(sx, sy)) << rotation << " " << sx << "," << sy;
      }
  }
}

// Quarter turns of bitonal images whose sides are and are not whole
// multiples of eight (blocks of eight by eight pixels, the rows and the
// partial byte left over), dense enough that every block holds ink.
TEST(BitonalOps, QuarterTurnsOfEverySideLength) {
  const uint32_t sides[][2] = {{1, 1}, {8, 8}, {9, 8}, {8, 9}, {64, 17}, {17, 64}, {71, 30}};
  for (const auto& side : sides)
    for (auto rotation : {Tarn::RI_Right90, Tarn::RI_Left90}) {
      const int32_t w = int32_t(side[0]), h = int32_t(side[1]);
      ImageRef image;
      tarn::testing::MakeBlankPage(image.get(), tarn::testing::PageKind::kBitonal, side[0], side[1], 300, 300);
      uint32_t state = side[0] * 131 + side[1];
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          state = state * 1103515245u + 12345u;
          if ((state >> 16) % 3 != 0) image->SetPixel(x, y, 1);
        }
      Image* source = image->Clone(true);
      image->RotateImage(rotation);
      ASSERT_EQ(image->GetImageWidth(), side[1]);
      ASSERT_EQ(image->GetImageHeight(), side[0]);
      for (int32_t sy = 0; sy < h; ++sy)
        for (int32_t sx = 0; sx < w; ++sx) {
          const int32_t x = rotation == Tarn::RI_Right90 ? h - 1 - sy : sy;
          const int32_t y = rotation == Tarn::RI_Right90 ? sx : w - 1 - sx;
          ASSERT_EQ(image->GetPixel(x, y), source->GetPixel(sx, sy)) << w << "x" << h << " " << rotation;
        }
      source->Release();
    }
}

}  // namespace
